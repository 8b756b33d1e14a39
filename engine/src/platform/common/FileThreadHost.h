// The writable files' half of the host for the desktop and the phone, whose
// files are their own storage, guarded by the files' own locks: every piece
// of work on them runs on one file thread, in the order handed over, and a
// change is kept as soon as it has run.
#pragma once

#include "engine/Host.h"
#include "platform/common/FileThread.h"

namespace eng {

class FileThreadHost : public Host {
  public:
    void changeWritableFiles(std::function<void()> change) override {
        fileThread_.post(std::move(change));
    }
    void workOnWritableFiles(std::function<void()> work) override {
        fileThread_.post(std::move(work));
    }
    void finishWritableFileWork() override { fileThread_.finish(); }
    void whenWritableFilesKept(std::function<void()> then) override { then(); }
    // Nothing clears the app's own storage behind its back.
    void keepWritableFiles() override {}

  private:
    FileThread fileThread_;
};

}  // namespace eng
