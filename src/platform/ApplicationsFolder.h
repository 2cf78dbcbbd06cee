#pragma once

#include <QString>
#include <optional>

namespace quillory {

// Where the application runs from, for the prompt that asks to move it into an Applications
// folder so that it can update itself. Only a platform with such folders gives an answer.
enum class AppLocation {
    inPlace,        // in "/Applications/" or in the home folder's "Applications/"
    diskImage,      // on a mounted disk image, under "/Volumes/"
    elsewhere,      // anywhere else, such as the Downloads folder
    notApplicable,  // the platform has no Applications folder to move to
};

// Plain prefix tests, each with its trailing slash, in this order: "/Applications/", the home
// folder followed by "/Applications/", "/Volumes/"; anything else is elsewhere.
AppLocation classifyAppLocation(const QString& bundlePath, const QString& homeFolder);

// This process's location. Linux and Windows install applications elsewhere, so there the
// answer is always `notApplicable`.
AppLocation currentAppLocation();

// The folder "Quit and Show Applications" opens; none where the question never comes up.
std::optional<QString> applicationsFolder();

}  // namespace quillory
