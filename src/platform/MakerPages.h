#pragma once

#include <QUrl>

// The maker's own addresses: the site, support e-mail, terms and privacy pages. Each is made once.
namespace quillory::makerpages {

// The site's root: the configured one (QUILLORY_SITE_URL), else the maker's.
QUrl siteURL();
QUrl supportMailURL();
QUrl termsPageURL();
QUrl privacyPolicyURL();

// Open them with the workspace; nothing is reported back.
void openSupportMail();
void openTermsPage();
void openPrivacyPage();

}  // namespace quillory::makerpages
