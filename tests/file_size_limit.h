// Makes every write past `bytes` fail for the life of the object, as a full disk would, even
// for root: the file size limit is lowered and SIGXFSZ ignored, so write(2) returns EFBIG.
// Both are put back on destruction. Process-wide: hold it only around the write under test.
#pragma once
#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ok_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0 && sigaction(SIGXFSZ, &ignore, &previous_) == 0;
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &previous_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool ok() const { return ok_; }

  private:
    struct rlimit saved_ = {};
    struct sigaction previous_ = {};
    bool ok_ = false;
};
