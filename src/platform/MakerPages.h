#pragma once

#include <QUrl>

// The maker's own addresses: support e-mail, terms and privacy pages. Each is made once.
namespace quillory::makerpages {

QUrl supportMailURL();
QUrl termsPageURL();
QUrl privacyPolicyURL();

// Open them with the workspace; nothing is reported back.
void openSupportMail();
void openTermsPage();
void openPrivacyPage();

}  // namespace quillory::makerpages
