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
bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// entryTextLess for two texts of ASCII alone, where folding the case is lowering A to Z.
bool asciiEntryTextLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        x = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        y = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.compare(b, Qt::CaseSensitive) < 0;
}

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
    // Each text is read once and the entries sorted by it, not through the items; texts of
    // ASCII alone (the flights' codes and times) compare without the general case folding.
    struct Placed {
        QString text;
        bool ascii;
        FlightEntry *entry;
    };
    std::vector<Placed> sorted;
    sorted.reserve(entries.size());
    for (FlightEntry *e : entries) {
        QString text = e->text();
        const bool ascii = isAscii(text);
        sorted.push_back({std::move(text), ascii, e});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Placed &a, const Placed &b) {
        return a.ascii && b.ascii ? asciiEntryTextLess(a.text, b.text) : entryTextLess(a.text, b.text);
    });
    setUpdatesEnabled(false);
    clear();
    for (const Placed &placed : sorted)
        addItem(placed.entry);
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
