/*
 * Takes the place of the file dialog while a recorder lives: its handler logs the request, runs an
 * optional callback and replies from a queue of prepared answers. Recorders nest by saving what
 * they displaced, so they must be destroyed in reverse order of creation.
 */
#include "gui/filedialogrecorder.h"

namespace {
// The handler is a plain function, so the recorder in force is found through this.
FileDialogRecorder* current = nullptr;
}  // namespace

FileDialogRecorder::FileDialogRecorder()
    : previousHandler_(SetFileDialogHandler(&FileDialogRecorder::handle)),
      previousRecorder_(current) {
    current = this;
}

FileDialogRecorder::~FileDialogRecorder() {
    current = previousRecorder_;
    SetFileDialogHandler(previousHandler_);
}

const FileDialogRequest& FileDialogRecorder::last() const {
    static const FileDialogRequest kNone;
    return requests_.empty() ? kNone : requests_.back();
}

bool FileDialogRecorder::handle(const FileDialogRequest& request, std::string& path,
                                int& filterIndex) {
    return current && current->answer(request, path, filterIndex);
}

bool FileDialogRecorder::answer(const FileDialogRequest& request, std::string& path,
                                int& filterIndex) {
    requests_.push_back(request);
    if (onDialog_) {
        const auto onDialog = onDialog_;  // the callback may replace itself
        onDialog(request);
    }
    // Checked after the callback, so an answer queued there still serves this request.
    if (answers_.empty()) return false;
    std::optional<Answer> next = std::move(answers_.front());
    answers_.pop_front();
    // An empty entry plays a cancelled dialog: it is used up, and path and filterIndex stay as
    // they were.
    if (!next) return false;
    path = std::move(next->path);
    if (next->filterIndex > 0) filterIndex = next->filterIndex;
    return true;
}
