/*
 * Answers message boxes without showing them while a recorder lives. The static handler passes the
 * call to the recorder in force, which logs the box, runs the optional callback and returns the
 * next queued result, or the default button's when none is queued. Each recorder restores its
 * predecessor, so they must be destroyed in reverse order of creation.
 */
#include "gui/messageboxrecorder.h"

#include <utility>

namespace {
// MessageBoxA takes a plain function, so the recorder in force is found through this.
MessageBoxRecorder* current = nullptr;
}  // namespace

MessageBoxRecorder::MessageBoxRecorder()
    : previousHandler_(SetMessageBoxHandler(&MessageBoxRecorder::handle)),
      previousRecorder_(current) {
    current = this;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    current = previousRecorder_;
    SetMessageBoxHandler(previousHandler_);
}

void MessageBoxRecorder::answerNext(int result) { answers_.push_back(result); }

const MessageBoxRecorder::Box& MessageBoxRecorder::last() const {
    static const Box kNone;
    return boxes_.empty() ? kNone : boxes_.back();
}

int MessageBoxRecorder::handle(HWND owner, const char* text, const char* caption, UINT flags) {
    if (!current) return MessageBoxDefaultResult(flags);
    return current->answer(owner, text, caption, flags);
}

int MessageBoxRecorder::answer(HWND owner, const char* text, const char* caption, UINT flags) {
    Box box{owner, text ? text : "", caption ? caption : "", flags};
    boxes_.push_back(box);
    if (onBox_) {
        const std::function<void(const Box&)> onBox = onBox_;  // the callback may replace itself
        // Gets the local copy, which stays valid if the callback opens another box and so appends
        // to boxes_.
        onBox(box);
    }
    // Comes after the callback, which may thus call answerNext() for this very box.
    if (answers_.empty()) return MessageBoxDefaultResult(flags);
    const int result = answers_.front();
    answers_.pop_front();
    return result;
}
