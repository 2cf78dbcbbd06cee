#pragma once

#include "window/ContentView.h"
#include "window/LibraryActions.h"

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace quillory::test {

// Stands in for the library actions: counts calls and answers as told.
class FakeLibraryActions : public LibraryActions {
public:
    bool flushAndSaveIfNeeded() override {
        ++flushes;
        return flushSucceeds;
    }
    bool save() override {
        ++saves;
        return true;
    }
    bool hasUnsavedChanges() const override { return unsaved; }
    void resetCanvasUndoHistory() override { ++undoResets; }

    bool flushSucceeds = true;
    bool unsaved = false;
    int flushes = 0;
    int saves = 0;
    int undoResets = 0;
};

// Collects what is written to standard output while it lives (the window's diagnostics).
class StdoutCapture {
public:
    StdoutCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        dup2(file_.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }

    // Restores standard output and returns what was written.
    QString finish() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
            QFile read(file_.fileName());
            read.open(QIODevice::ReadOnly);
            text_ = QString::fromUtf8(read.readAll());
        }
        return text_;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QString text_;
};

}  // namespace quillory::test
