/*
 * Turns note values into one-line text, so that a failed comparison can be read. The overloads
 * build on one another: a document joins its blocks, a block puts its kind before its runs, and a
 * run gives its text, then its style and link if it has them. A plain paragraph followed by a
 * divider reads `{paragraph['a']; divider[]}`.
 */
#include "NoteBuilders.h"

namespace quillory::test {

namespace {

// Line breaks become signs that can be seen, U+2028 as U+21B5 and a newline as a backslash and an
// n, so the output stays on one line.
QString visible(const QString& text) {
    QString out = text;
    out.replace(QChar(0x2028), QStringLiteral("\u21B5"));
    out.replace(u'\n', QStringLiteral("\\n"));
    return u'\'' + out + u'\'';
}

QString describeKind(const NoteBlockKind& kind) {
    using K = NoteBlockKind;
    if (const auto* h = kind.as<K::Heading>()) return QStringLiteral("heading%1").arg(h->level);
    if (const auto* i = kind.as<K::ListItem>())
        return QStringLiteral("%1(%2%3)").arg(rawValue(i->kind)).arg(i->level).arg(i->isChecked ? ",x" : "");
    // One `arg` call fills all three places, so a `%1` inside the alt text is not taken for a
    // place to fill.
    if (const auto* i = kind.as<K::Image>())
        return QStringLiteral("image(%1,%2,%3)")
            .arg(i->fileID().toString(QUuid::WithoutBraces), visible(i->alt()),
                 i->width() ? QString::number(*i->width()) : QStringLiteral("-"));
    if (const auto* l = kind.as<K::LinkCard>()) return QStringLiteral("linkCard(%1)").arg(l->url().text());
    if (const auto* t = kind.as<K::Table>())
        return QStringLiteral("table(%1 | %2 rows)").arg(t->table().header.join(u','), QString::number(t->table().rows.size()));
    if (const auto* c = kind.as<K::CodeBlock>()) return QStringLiteral("code(%1)").arg(c->language().value_or(u"-"_qs));
    if (const auto* c = kind.as<K::Callout>()) return QStringLiteral("callout(%1)").arg(c->kind());
    if (kind.is<K::Paragraph>()) return QStringLiteral("paragraph");
    if (kind.is<K::Quote>()) return QStringLiteral("quote");
    // Whatever matched no kind above ends here: a new kind needs a line of its own, or it prints
    // as a divider.
    return QStringLiteral("divider");
}

}  // namespace

QString describe(const NoteRun& run) {
    QString s = visible(run.text);
    if (!run.style.isEmpty()) s += QStringLiteral("/s%1").arg(run.style.rawValue);
    if (run.link) s += QStringLiteral("->") + run.link->text();
    return s;
}

QString describe(const QList<NoteRun>& runs) {
    QStringList parts;
    for (const NoteRun& run : runs) parts.append(describe(run));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString describe(const NoteBlock& block) { return describeKind(block.kind) + describe(block.runs); }

QString describe(const NoteDocument& document) {
    QStringList parts;
    for (const NoteBlock& block : document.blocks) parts.append(describe(block));
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

}  // namespace quillory::test
