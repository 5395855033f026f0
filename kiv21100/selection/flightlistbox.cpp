/*
 * Keeps a sorted list of owned entries and shows it in a Qt list view, with painting, clicks, keys
 * and drops handed to replaceable callbacks. FlightListModel owns the entries, and the box changes
 * them through the model's methods so that the view hears of each change. Both ways of adding, one
 * entry or a whole set, place entries by the same text order, and the single insert relies on that
 * order already holding. The focus mark (the view's current index) and the selection are separate
 * states: moving the mark from code leaves the selection alone.
 */
#include "kiv21100/selection/flightlistbox.h"

#include <QAbstractListModel>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kiv21100 {

FlightEntry::FlightEntry(const QString &text, std::unique_ptr<TCiaVooTrecho> key) : m_text(text), m_key(std::move(key))
{
}

// The entries of one list, in their order; the rows of the view.
class FlightListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Held by pointer so that an entry keeps its address while the vector shifts; removeEntriesIf
    // recognises the focused entry by that address.
    std::vector<std::unique_ptr<FlightEntry>> entries;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The list is flat: only the invisible root has rows, an entry has no children.
        return parent.isValid() ? 0 : int(entries.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return entries[size_t(index.row())]->text();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsDropEnabled; // a drop anywhere on the list
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    void insert(int row, std::unique_ptr<FlightEntry> entry)
    {
        // The begin and end calls must enclose the change to the vector, or the view's current
        // index and selection would no longer match the rows.
        beginInsertRows(QModelIndex(), row, row);
        entries.insert(entries.begin() + row, std::move(entry));
        endInsertRows();
    }
    std::unique_ptr<FlightEntry> take(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        // The pointer is moved out before the erase, so only an empty slot is destroyed and the
        // entry lives on with the caller.
        std::unique_ptr<FlightEntry> taken = std::move(entries[size_t(row)]);
        entries.erase(entries.begin() + row);
        endRemoveRows();
        return taken;
    }
    // Rows first to last, both included.
    void remove(int first, int last)
    {
        beginRemoveRows(QModelIndex(), first, last);
        // Destroys the entries, so pointers to them end here. The end of an erase is exclusive,
        // hence the + 1: rows 2 to 4 erase up to position 5.
        entries.erase(entries.begin() + first, entries.begin() + last + 1);
        endRemoveRows();
    }
    void replace(std::vector<std::unique_ptr<FlightEntry>> placed)
    {
        // A reset makes the view drop its current index and selection; whoever calls this sets the
        // focus mark again if it wants one.
        beginResetModel();
        entries = std::move(placed);
        endResetModel();
    }
};

// Order of the list: case is ignored first and decides only between texts that are otherwise
// equal. "a1" comes before "B1", while "AB" comes before "ab" because capitals have the lower
// codes. Only identical texts count as equal.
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
    // With the shared part equal the shorter text comes first, as in the general comparison.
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
        // Whatever pen, font or clipping the handler sets is undone, so it doesn't carry over to
        // the next entry painted.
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

TFlightListBox::TFlightListBox(const QString &name, QWidget *parent)
    : QListView(parent), m_entries(new FlightListModel(this))
{
    setObjectName(name);
    setModel(m_entries);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Holds because EntryDelegate gives each entry the same height, so the view need not measure
    // them one by one.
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

TFlightListBox::~TFlightListBox() = default;

int TFlightListBox::count() const { return int(m_entries->entries.size()); }

void TFlightListBox::clear() { m_entries->replace({}); }

// Takes ownership of the entry, which must not be null. The upper bound puts it after entries with
// the same text, so duplicates stay in order of arrival.
void TFlightListBox::addEntry(FlightEntry *entry)
{
    std::unique_ptr<FlightEntry> owned(entry);
    const auto &entries = m_entries->entries;
    const auto at = std::upper_bound(entries.begin(), entries.end(), owned->text(),
                                     [](const QString &text, const auto &e) { return entryTextLess(text, e->text()); });
    m_entries->insert(int(at - entries.begin()), std::move(owned));
}

FlightEntry *TFlightListBox::entry(int index) const
{
    return index >= 0 && index < count() ? m_entries->entries[size_t(index)].get() : nullptr;
}

// Ownership passes to the caller; an index out of range gives null and changes nothing, which also
// makes deleteEntry harmless there.
FlightEntry *TFlightListBox::takeEntry(int index) { return entry(index) ? m_entries->take(index).release() : nullptr; }

void TFlightListBox::deleteEntry(int index) { delete takeEntry(index); }

// Takes ownership of the given entries, none of them null, and destroys those the list held. The
// focus mark goes to the first row with nothing selected.
void TFlightListBox::replaceEntries(const std::vector<FlightEntry *> &entries)
{
    std::vector<std::unique_ptr<FlightEntry>> owned;
    owned.reserve(entries.size());
    for (FlightEntry *e : entries)
        owned.emplace_back(e);
    // Texts of ASCII alone (the flights' codes and times) compare without the general case
    // folding; the texts are looked at once each.
    std::vector<char> ascii(owned.size());
    // Positions are sorted instead of the entries, so that each ASCII flag still belongs to its
    // text during the sort.
    std::vector<size_t> order(owned.size());
    for (size_t i = 0; i < owned.size(); ++i) {
        ascii[i] = isAscii(owned[i]->text());
        order[i] = i;
    }
    // Stable, so identical texts keep the order they were given in, matching addEntry.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QString &ta = owned[a]->text(), &tb = owned[b]->text();
        return ascii[a] && ascii[b] ? asciiEntryTextLess(ta, tb) : entryTextLess(ta, tb);
    });
    std::vector<std::unique_ptr<FlightEntry>> placed;
    placed.reserve(owned.size());
    for (size_t i : order)
        placed.push_back(std::move(owned[i]));
    setUpdatesEnabled(false);
    m_entries->replace(std::move(placed));
    setItemIndex(count() > 0 ? 0 : -1);
    setUpdatesEnabled(true);
}

// The predicate must not change the list, since rows are counted while it runs. With rows 1, 2 and
// 4 of five matching, row 4 goes first, row 3 is asked and stays, then rows 1 and 2 go in one
// removal.
void TFlightListBox::removeEntriesIf(const std::function<bool(const FlightEntry &)> &predicate)
{
    const FlightEntry *focused = entry(itemIndex());
    bool focusedGone = false;
    setUpdatesEnabled(false);
    // Runs of neighbouring entries go together, from the last; each entry is asked once.
    for (int last = count() - 1; last >= 0;) {
        if (!predicate(*entry(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && predicate(*entry(first - 1)))
            --first;
        // Checked before the removal, while the addresses are still valid; once the focused entry
        // is gone its pointer is not compared again.
        for (int i = first; i <= last; ++i)
            focusedGone = focusedGone || entry(i) == focused;
        m_entries->remove(first, last);
        last = first - 2; // the entry before the run stays
    }
    int focusedRow = -1;
    for (int i = 0; focused && !focusedGone && i < count(); ++i)
        if (entry(i) == focused)
            focusedRow = i;
    // The mark follows its entry to the new row; if that entry was removed it falls to the first
    // row, or to none in an empty list.
    setItemIndex(focusedRow >= 0 ? focusedRow : (count() > 0 ? 0 : -1));
    setUpdatesEnabled(true);
}

QRect TFlightListBox::entryRect(int index) const { return visualRect(model()->index(index, 0)); }

int TFlightListBox::itemIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFlightListBox::setItemIndex(int index)
{
    // NoUpdate moves the mark without touching the selection; a negative index clears the mark.
    selectionModel()->setCurrentIndex(index >= 0 ? model()->index(index, 0) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

bool TFlightListBox::isSelected(int index) const
{
    return entry(index) && selectionModel()->isSelected(model()->index(index, 0));
}

void TFlightListBox::setSelected(int index, bool selected)
{
    if (entry(index))
        selectionModel()->select(model()->index(index, 0),
                                 selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TFlightListBox::selectedCount() const { return selectionModel()->selectedRows().size(); }

void TFlightListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (OnDragOver && OnDragOver(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Asked again on each move, so the handler's answer can change while the drag is over the list.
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
    // A copy from before the key, needed to tell afterwards whether the key changed the selection.
    const QItemSelection selectedBefore = selectionModel()->selection();
    QListView::keyPressEvent(event);
    // The view's clicked signal comes from the mouse alone, so a move by arrow key is reported
    // here. A letter that makes the view jump to another entry calls OnClick first, then
    // OnKeyPress.
    if (OnClick && (itemIndex() != before || selectionModel()->selection() != selectedBefore))
        OnClick();
    if (OnKeyPress && !event->text().isEmpty())
        OnKeyPress(event->text().at(0));
}

void TFlightListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

} // namespace kiv21100
