#pragma once
// The three parts of the screen and what each offers the others. The selection holds the
// filter panel and the two flight lists, the forecast the forecast of the current flight, the
// generation the generated plans, the served flights and what is opened from them. A part
// reaches another only through these interfaces; the module frame hands them out.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QKeyEvent;

namespace kiv21100 {

class TCiaVooTrecho;
class RefreshPackets;

class SelectionPart {
public:
    virtual ~SelectionPart() = default;

    // The branch and the day of the filter panel.
    virtual QString branch() const = 0;
    virtual QDate planDay() const = 0;
    // Keys of the highlighted selected flights, from the last entry of the list to the first.
    virtual QList<const TCiaVooTrecho *> selectedLegs() const = 0;
    // The selected flight whose forecast is shown: the one with the focus mark, the first
    // when none has it; null when no flight is selected.
    virtual const TCiaVooTrecho *currentLeg() const = 0;
    // A selected flight carries the focus mark.
    virtual bool hasMarkedFlight() const = 0;
    // The selection and the focus mark one selected flight up or down, its forecast shown; a
    // quantity being typed is saved first. Failures end in their box here.
    virtual void stepCurrentFlight(int step) = 0;
    // The focus mark on the first selected flight whose entry text matches, if any.
    virtual void markFlight(const std::function<bool(const QString &entryText)> &matches) = 0;
    // The forecast and the caption of the marked flight (a click on the selected list).
    virtual void showMarkedFlight() = 0;
    // Everything read again from the server for the criteria (leaving the filter panel).
    virtual void rebuild() = 0;
    // Parameters, panels and both lists read again (the refresh button).
    virtual void refresh() = 0;
};

class ForecastPart {
public:
    virtual ~ForecastPart() = default;

    // The days edit read as a number; a text that is none raises.
    virtual int numberOfDays() const = 0;
    // The forecast of a leg read from the server into the grid.
    virtual void load(const TCiaVooTrecho &leg) = 0;
    // An empty grid: no flight behind it.
    virtual void showNone() = 0;
    // The forecast buttons on when the grid has rows.
    virtual void enableButtons() = 0;
    // The grid and the aircraft edits follow the record set or stand still.
    virtual void setLinked(bool linked) = 0;
    // The equipment and prefix lookups opened (when they are not).
    virtual void openLookups() = 0;
    // Lookups and forecast closed, the aircraft edits emptied (entering the filter panel).
    virtual void clear() = 0;
    // A row being edited is posted (the capacity check included); a refusal raises.
    virtual void postEdit() = 0;
    // The same, and what is pending is sent at once.
    virtual void saveEdit() = 0;
    // The forecast on display is that leg's (airline, flight and leg compared).
    virtual bool shows(const TCiaVooTrecho &leg) const = 0;
    // The grid takes the focus; with the passenger cell open for typing.
    virtual void focusGrid() = 0;
    virtual void openPassengerCell() = 0;
    // Deletion of the current class when its button is on (the F4 key).
    virtual void deleteClassIfAllowed() = 0;
};

class GenerationPart {
public:
    virtual ~GenerationPart() = default;

    // The plans and served flights of a day, from a refresh's answers (a failed read raises).
    virtual void loadPanels(const RefreshPackets &packets) = 0;
    // Panels closed and the linked-screen buttons off (entering the filter panel).
    virtual void closePanels() = 0;
    // Plan change and delivery issue on (the criteria hold).
    virtual void enableLinkedScreens() = 0;
    // The plans grid shows the production time instead of the take-off time, or back.
    virtual void showTimeOf(bool production) = 0;
};

// The three parts as the frame hands them to each other; filled once all three exist.
struct ScreenParts {
    SelectionPart *selection = nullptr;
    ForecastPart *forecast = nullptr;
    GenerationPart *generation = nullptr;
};

} // namespace kiv21100
