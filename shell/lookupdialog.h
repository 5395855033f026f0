#pragma once
// The modal lookup list behind the search buttons: a table of rows with a filter line that
// narrows the rows as the operator types. Enter or a double click picks the current row.
#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;
class QTableWidget;

namespace kiv::shell {

class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(const QString &title, const QStringList &headers, const QList<QStringList> &rows,
                 QWidget *parent = nullptr);

    // Index into the rows given to the constructor of the picked row; -1 when none was picked.
    int pickedRow() const { return m_picked; }
    // Rows left visible by the filter, as indexes into the given rows.
    QList<int> visibleRows() const;

    void setFilter(const QString &text);

    // Runs the dialog modally and answers pickedRow().
    static int pick(const QString &title, const QStringList &headers, const QList<QStringList> &rows, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void pickCurrent();

    QLineEdit *m_filter = nullptr;
    QTableWidget *m_table = nullptr;
    int m_picked = -1;
};

} // namespace kiv::shell
