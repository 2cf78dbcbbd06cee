/*
 * Finishes onboarding by building a welcome space out of bundled pictures, generated notes and the
 * user's answers, and drives the basics checklist shown afterwards. The pictures are imported
 * first, because the space needs the ids the store gives them; then the notes are saved, and last
 * the space that places both. A shared import record carries the ids from one asynchronous step to
 * the next, and the library is marked as changing until the last step ends. A picture or note that
 * fails is logged and left out, while a space that cannot be written is reported to the user.
 */
#include "window/ContentView.h"
#include "model/Continuation.h"
#include "window/ReadyWork.h"

#include "model/Log.h"
#include "model/note/NoteStorage.h"
#include "onboarding/WelcomeContent.h"
#include "platform/AnalyticsEvent.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KitClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillory {

namespace {

// The pictures imported so far, in a private folder the resources are copied into first: the
// store imports from a file path, and a resource has none.
struct WelcomeImport {
    // The folder is deleted together with this struct, so the continuations share ownership of it
    // until the last import has read its copy.
    QTemporaryDir folder;
    DemoArtFiles pictures;
};

QFuture<void> importPictures(ContentView& view, const std::shared_ptr<WelcomeImport>& run) {
    ContentView* window = &view;
    return walkInOrder(window, qsizetype(allDemoArt.size()), [window, run](qsizetype index) {
        const DemoArt art = allDemoArt[std::size_t(index)];
        const auto resource = demoArtResource(art);
        // Each failure returns finished work rather than an error, so one missing picture does not
        // end the walk over the others.
        if (!resource) return readyWork();
        const QString path = run->folder.filePath(QStringLiteral("demo-") + rawValue(art) + u'.' + demoArtExtension(art));
        if (!run->folder.isValid() || !QFile::copy(*resource, path)) {
            logLine(QStringLiteral("Could not add ") + rawValue(art)
                    + QStringLiteral(" to the welcome space: the picture could not be copied out of the application"));
            return readyWork();
        }
        return thenOn(window->assetStorage().importFile(path), window,
                      [window, run, art](const StorageResult<FileAsset>& imported) {
                          if (imported) {
                              // Read afresh when each import arrives, so file records added while
                              // it ran are kept.
                              ContentView::FileAssets assets = window->fileAssets();
                              assets.insert(imported->id, *imported);
                              window->setFileAssets(assets);
                              run->pictures[art] = imported->id;
                          } else {
                              logLine(QStringLiteral("Could not add ") + rawValue(art) +
                                      QStringLiteral(" to the welcome space: ") + imported.error().text());
                          }
                      });
    });
}

}  // namespace

void ContentView::startFinishingOnboarding(const OnboardingAnswers& answers) { finishOnboarding(answers); }

QFuture<void> ContentView::finishOnboarding(const OnboardingAnswers& answers) {
    setHasCompletedOnboarding(true);
    if (account_) account_->setWelcomeName(answers.name);
    setShowsBasicsChecklist(true);
    setBasicsChecklistCollapsed(true);
    // The welcome space replaces the one on screen, whose edits must be saved first. If they
    // cannot be, onboarding still closes, but without a welcome space.
    if (!isStorageReady_ || !flushAndSaveIfNeeded()) {
        setShowingOnboarding(false);
        if (account_) account_->setWaitsForWelcomeStory(false);
        return readyWork();
    }
    // Stays set across the asynchronous import, during which closeNote refuses to run; both
    // outcomes of the save below reach the line that clears it.
    setChangingLibrary(true);

    auto run = std::make_shared<WelcomeImport>();
    return thenOn(importPictures(*this, run), this, [this, run, answers] {
        const NoteStorage storage{spaceStorage_.directory};
        QList<Note> saved;
        for (const Note& note : makeWelcomeNotes()) {
            // Only notes that were written go on to notes_ and the welcome space, so no card is
            // made for an unsaved one.
            if (const auto written = storage.save(note); !written) {
                logLine(QStringLiteral("Could not add a note to the welcome space: ") + written.error().message);
                continue;
            }
            saved.append(note);
        }
        setNotes(notes_ + saved);

        const Space welcome = makeWelcomeSpace(answers, saved, run->pictures);
        // The lagoon theme is stored as no color at all; any other theme is stored under its own
        // name.
        const std::optional<QString> color =
            answers.theme == u"lagoon" ? std::nullopt : std::optional<QString>(answers.theme);
        // Edited as a copy, so a failed write leaves the window's index as it was.
        SpaceIndex index = spaceIndex_;
        // A fresh library's one empty space gives way to the welcome space in its place.
        const bool reuses = space_.placements.isEmpty() && index.entries.size() == 1
                            && index.entries.first().id == space_.id;
        SpaceEntry welcomeEntry{welcome.id, welcome.name, SpaceEntry::fileName(welcome.id), std::nullopt, color};
        if (reuses) {
            // The welcome space has its own id but takes over the empty space's file name, so its
            // save overwrites that file instead of leaving it behind unlisted.
            welcomeEntry.file = index.entries.first().file;
            welcomeEntry.icon = index.entries.first().icon;
        }
        // The file is written before the index names it, so the index does not list a space that
        // failed to save.
        if (const auto written = spaceStorage_.saveSpace(welcome, welcomeEntry.file); written) {
            if (reuses) index.entries.first() = welcomeEntry;
            else index.entries.append(welcomeEntry);
            setSpaceIndex(index);
            applySpace(welcome);
        } else {
            setStatusMessage(QStringLiteral("Could not create a space"));
            setSaveFailed(true);
            logLine(QStringLiteral("Could not create the welcome space: ") + written.error().text());
        }
        setChangingLibrary(false);
        setShowingOnboarding(false);
        if (account_ && account_->waitsForWelcomeStory()) account_->setWaitsForWelcomeStory(false);
        after(fitAfterOnboarding, [this] { postViewCommand(SpaceViewCommand::Action::fitAll); });
    });
}

// MARK: Basics checklist

bool ContentView::showsBasicsChecklistOverlay() const {
    return showsBasicsChecklist() && !showingOnboarding_ && openFolderIDs_.isEmpty() && !isShowingEditor_
           && !openedFile_ && !showSearch_ && !showRecentlyDeleted_;
}

void ContentView::toggleBasicsStep(BasicsStep step) {
    BasicsSteps learned = learnedSet(learnedBasicsSaved());
    // erase tells whether the step was already learned: if so it is now unticked, otherwise it is
    // added. Only ticking sends an event.
    if (!learned.erase(step)) {
        learned.insert(step);
        AnalyticsEvent::send(AnalyticsEvent::ChecklistStepDone{step, true});
    }
    setLearnedBasicsSaved(learnedString(learned));
}

void ContentView::closeBasicsChecklist() { setShowsBasicsChecklist(false); }

}  // namespace quillory
