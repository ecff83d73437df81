// A help handler for tests: records every request and answers it without showing anything.
// Used from one thread.
#pragma once
#include <cstddef>
#include <vector>

#include "gui/help.h"

class HelpRecorder {
  public:
    // Installs itself as the handler; the destructor puts back the handler (and recorder) that
    // was in force before. Recorders nest.
    HelpRecorder();
    ~HelpRecorder();
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

    // What every later request answers; true (shown) at first.
    void setAnswer(bool shown) { answer_ = shown; }

    const std::vector<HelpRequest>& requests() const { return requests_; }
    std::size_t count() const { return requests_.size(); }
    // The latest request; a default one when none was made.
    const HelpRequest& last() const;
    void clear() { requests_.clear(); }

  private:
    static bool handle(const HelpRequest& request);

    HelpHandler previousHandler_ = nullptr;
    HelpRecorder* previousRecorder_ = nullptr;
    std::vector<HelpRequest> requests_;
    bool answer_ = true;
};
