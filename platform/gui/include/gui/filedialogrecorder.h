// A file dialog handler for tests: records every showing of a dialog and answers it without
// showing anything. Used from one thread (the one that runs the dialogs).
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/filedialog.h"

class FileDialogRecorder {
  public:
    // Installs itself as the handler; the destructor puts back the handler (and recorder) that
    // was in force before. Recorders nest.
    FileDialogRecorder();
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    // Queue the answers of the next showings: a name chosen (UTF-8) with the type picked
    // (counted from 1; 0 keeps the one the request shows at first), or Cancel. Showings beyond
    // the queue are cancelled.
    void answerNext(std::string path, int filterIndex = 0) {
        answers_.emplace_back(Answer{std::move(path), filterIndex});
    }
    void cancelNext() { answers_.emplace_back(std::nullopt); }
    std::size_t pendingAnswers() const { return answers_.size(); }

    // Runs while the dialog is "open", after it is recorded and before its answer is taken, so
    // the callback may still queue that answer.
    void setOnDialog(std::function<void(const FileDialogRequest&)> onDialog) {
        onDialog_ = std::move(onDialog);
    }

    // One entry per showing: a name refused by RunFileDialog shows the dialog again.
    const std::vector<FileDialogRequest>& requests() const { return requests_; }
    std::size_t count() const { return requests_.size(); }
    // The latest request; a default one when none was made.
    const FileDialogRequest& last() const;
    // Forgets the recorded requests; queued answers stay.
    void clear() { requests_.clear(); }

  private:
    struct Answer {
        std::string path;
        int filterIndex;
    };
    static bool handle(const FileDialogRequest& request, std::string& path, int& filterIndex);
    bool answer(const FileDialogRequest& request, std::string& path, int& filterIndex);

    FileDialogHandler previousHandler_ = nullptr;
    FileDialogRecorder* previousRecorder_ = nullptr;
    std::vector<FileDialogRequest> requests_;
    std::deque<std::optional<Answer>> answers_;
    std::function<void(const FileDialogRequest&)> onDialog_;
};
