// A MessageBoxA handler for tests: records every box and answers it without showing anything.
// Used from one thread (the one that shows the boxes).
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "system/messagebox.h"

class MessageBoxRecorder {
  public:
    struct Box {
        HWND owner = nullptr;
        std::string text;     // a null pointer is recorded as ""
        std::string caption;  // idem
        UINT flags = 0;

        UINT buttons() const { return flags & MB_TYPEMASK; }
        UINT icon() const { return flags & MB_ICONMASK; }
        bool hasHelp() const { return (flags & MB_HELP) != 0; }
    };

    // Installs itself as the handler; the destructor puts back the handler (and recorder) that
    // was in force before. Recorders nest.
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Queues the answer of the next box without one; boxes beyond the queue get the default
    // button of their flags.
    void answerNext(int result);
    std::size_t pendingAnswers() const { return answers_.size(); }

    // Runs while the box is "open", after it is recorded and before its answer is taken, so the
    // callback may still queue that answer. It may show further boxes (they nest).
    void setOnBox(std::function<void(const Box&)> onBox) { onBox_ = std::move(onBox); }

    const std::vector<Box>& boxes() const { return boxes_; }
    std::size_t count() const { return boxes_.size(); }
    // The latest box; an empty Box when none was shown.
    const Box& last() const;
    // Forgets the recorded boxes; queued answers stay.
    void clear() { boxes_.clear(); }

  private:
    static int handle(HWND owner, const char* text, const char* caption, UINT flags);
    int answer(HWND owner, const char* text, const char* caption, UINT flags);

    MessageBoxHandler previousHandler_ = nullptr;
    MessageBoxRecorder* previousRecorder_ = nullptr;
    std::vector<Box> boxes_;
    std::deque<int> answers_;
    std::function<void(const Box&)> onBox_;
};
