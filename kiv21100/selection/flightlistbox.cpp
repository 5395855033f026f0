#include "kiv21100/selection/flightlistbox.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kiv21100 {

FlightEntry::FlightEntry(const QString &text, std::unique_ptr<TCiaVooTrecho> key)
    : QListWidgetItem(text), m_key(std::move(key))
{
}

bool entryTextLess(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return a.compare(b, Qt::CaseSensitive) < 0;
}

namespace {
// Hands the painting of an entry to the list's OnDrawItem.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(TFlightListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_list->OnDrawItem) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        m_list->OnDrawItem(painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                           option.state & QStyle::State_HasFocus);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(13); // fixed item height
        return s;
    }

private:
    TFlightListBox *m_list;
};
} // namespace

TFlightListBox::TFlightListBox(const QString &name, QWidget *parent) : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setUniformItemSizes(true);
    setItemDelegate(new EntryDelegate(this));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(8);
    setFont(mono);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    setPalette(p);
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (OnClick)
            OnClick();
    });
}

void TFlightListBox::addEntry(FlightEntry *entry)
{
    int lo = 0, hi = count();
    const QString text = entry->text();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (entryTextLess(text, item(mid)->text()))
            hi = mid;
        else
            lo = mid + 1;
    }
    insertItem(lo, entry);
}

FlightEntry *TFlightListBox::entry(int index) const { return static_cast<FlightEntry *>(item(index)); }

FlightEntry *TFlightListBox::takeEntry(int index) { return static_cast<FlightEntry *>(takeItem(index)); }

void TFlightListBox::deleteEntry(int index) { delete takeItem(index); }

void TFlightListBox::replaceEntries(const std::vector<FlightEntry *> &entries)
{
    // Each text is read once and the entries sorted by it, not through the items.
    std::vector<std::pair<QString, FlightEntry *>> sorted;
    sorted.reserve(entries.size());
    for (FlightEntry *e : entries)
        sorted.emplace_back(e->text(), e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return entryTextLess(a.first, b.first); });
    setUpdatesEnabled(false);
    clear();
    for (const auto &placed : sorted)
        addItem(placed.second);
    setItemIndex(count() > 0 ? 0 : -1);
    setUpdatesEnabled(true);
}

void TFlightListBox::removeEntriesIf(const std::function<bool(const FlightEntry &)> &predicate)
{
    const QListWidgetItem *focused = itemIndex() >= 0 ? item(itemIndex()) : nullptr;
    bool focusedGone = false;
    setUpdatesEnabled(false);
    for (int i = count() - 1; i >= 0; --i) {
        if (predicate(*entry(i))) {
            focusedGone = focusedGone || item(i) == focused;
            deleteEntry(i);
        }
    }
    setItemIndex(focused && !focusedGone ? row(focused) : (count() > 0 ? 0 : -1));
    setUpdatesEnabled(true);
}

int TFlightListBox::itemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFlightListBox::setItemIndex(int index)
{
    selectionModel()->setCurrentIndex(index >= 0 ? model()->index(index, 0) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

bool TFlightListBox::isSelected(int index) const { return item(index) && item(index)->isSelected(); }

void TFlightListBox::setSelected(int index, bool selected)
{
    if (QListWidgetItem *it = item(index))
        it->setSelected(selected);
}

int TFlightListBox::selectedCount() const { return selectionModel()->selectedRows().size(); }

void TFlightListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (OnDragOver && OnDragOver(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFlightListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (OnDragOver && OnDragOver(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFlightListBox::dropEvent(QDropEvent *event)
{
    // The screen moves the entries itself (after the server agreed); the view moves nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (OnDragDrop)
        OnDragDrop(event->source());
}

void TFlightListBox::keyPressEvent(QKeyEvent *event)
{
    const int before = itemIndex();
    const QList<QListWidgetItem *> selectedBefore = selectedItems();
    QListWidget::keyPressEvent(event);
    if (OnClick && (itemIndex() != before || selectedItems() != selectedBefore))
        OnClick();
    if (OnKeyPress && !event->text().isEmpty())
        OnKeyPress(event->text().at(0));
}

void TFlightListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

} // namespace kiv21100
