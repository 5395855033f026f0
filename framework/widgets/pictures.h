#pragma once
// The suite's pictures, drawn here so that each tells what its button does, whatever the style
// and without image files. Each comes with a disabled form that is plainly faded.
#include "framework/host/kivframeworkexport.h"
#include <QIcon>

namespace kiv {

enum class Picture {
    Refresh,             // two arrows turning: read again
    PlanChange,          // a sheet with a pencil: change a plan
    DeliveryIssue,       // a sheet coming out of a printer: issue the delivery
    DeliveryMaintenance, // a sheet with a wrench: maintain the delivery
    Generate,            // a sheet with a green tick: generate the plans
    GenerateCancelled,   // a sheet crossed in red: generate as cancelled
    Help,                // a blue disc with a question mark
    Confirm,             // a green tick
    Cancel,              // a red cross
    Suite,               // the window icon of the shell and its screens
};

KIVFRAMEWORK_EXPORT QIcon picture(Picture which);

// The icon with its disabled form made plainly faded (the style's greying leaves a black
// picture black).
KIVFRAMEWORK_EXPORT QIcon withFadedDisabled(const QIcon &icon, const QSize &size);

} // namespace kiv
