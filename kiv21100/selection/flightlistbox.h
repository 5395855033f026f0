#pragma once
// A list box of flight entries: entry text plus the leg's key, kept in ascending order of the
// entry text, several entries selectable, owner-drawn, with drag and drop between lists.
//
// Order of entries: texts compared letter case ignored (Unicode case folding, code point by
// code point, so a blank sorts before digits and digits before letters, and accented letters
// after the unaccented alphabet); texts equal but for letter case keep a fixed order by their
// exact code points.
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/module/kiv21100export.h"

#include <QListView>
#include <functional>
#include <memory>
#include <vector>

namespace kiv21100 {

// One entry; it owns its key, and the key moves with it between lists.
class KIV21100_EXPORT FlightEntry {
public:
    FlightEntry(const QString &text, std::unique_ptr<TCiaVooTrecho> key);
    const QString &text() const { return m_text; }
    const TCiaVooTrecho &key() const { return *m_key; }

private:
    QString m_text;
    std::unique_ptr<TCiaVooTrecho> m_key;
};

KIV21100_EXPORT bool entryTextLess(const QString &a, const QString &b);

class FlightListModel;

// The view over a model of its own that holds the entries: a whole batch goes in with one
// reset of the model, never an item or a signal per entry.
class KIV21100_EXPORT TFlightListBox : public QListView {
    Q_OBJECT
public:
    explicit TFlightListBox(const QString &name, QWidget *parent = nullptr);
    ~TFlightListBox() override;

    int count() const;
    void clear();
    // Inserts at the entry's sorted place (binary search); the list takes ownership.
    void addEntry(FlightEntry *entry);
    FlightEntry *entry(int index) const; // nullptr out of range
    // Removes the entry from the list and hands it to the caller.
    FlightEntry *takeEntry(int index);
    void deleteEntry(int index);
    // Replaces every entry (the list takes ownership), placing them in order in one pass;
    // the first entry gets the focus mark, none is selected.
    void replaceEntries(const std::vector<FlightEntry *> &entries);
    // Deletes every entry the predicate holds for, keeping the order, the selection and the
    // focus mark of the others; the entries that stay are not moved.
    void removeEntriesIf(const std::function<bool(const FlightEntry &)> &predicate);
    // Where the entry is drawn, in the viewport's coordinates.
    QRect entryRect(int index) const;

    // Entry with the focus mark ("item index"), -1 for none.
    int itemIndex() const;
    // Moves the focus mark without changing the selection.
    void setItemIndex(int index);
    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    int selectedCount() const;

    // Drawing of one entry; the screen paints it.
    std::function<void(QPainter *, const QRect &, int index, bool selected, bool focused)> OnDrawItem;
    // A drag over this list: accept or refuse the drop; a drop: act on it.
    std::function<bool(QObject *source)> OnDragOver;
    std::function<void(QObject *source)> OnDragDrop;
    // Keys typed into the list (characters); the list keeps its normal behaviour.
    std::function<void(QChar)> OnKeyPress;
    std::function<void()> OnDblClick;
    // A click, or a keyboard move of the focus mark or of the selection.
    std::function<void()> OnClick;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    FlightListModel *m_entries;
};

} // namespace kiv21100
