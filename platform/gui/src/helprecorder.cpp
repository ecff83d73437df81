#include "gui/helprecorder.h"

namespace {
// The handler is a plain function, so the recorder in force is found through this.
HelpRecorder* current = nullptr;
}  // namespace

HelpRecorder::HelpRecorder()
    : previousHandler_(SetHelpHandler(&HelpRecorder::handle)), previousRecorder_(current) {
    current = this;
}

HelpRecorder::~HelpRecorder() {
    current = previousRecorder_;
    SetHelpHandler(previousHandler_);
}

const HelpRequest& HelpRecorder::last() const {
    static const HelpRequest kNone;
    return requests_.empty() ? kNone : requests_.back();
}

bool HelpRecorder::handle(const HelpRequest& request) {
    if (!current) return false;
    current->requests_.push_back(request);
    return current->answer_;
}
