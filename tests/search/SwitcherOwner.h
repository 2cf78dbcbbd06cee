/*
 * Builds a switcher from a set of fields whose callbacks write readable lines to a log, so a test
 * can compare what was asked for and in what order. A request to open or close is logged, then
 * answered by copying the switcher's fields, changing the flag and setting them back. Ids are
 * logged as names, looked up in the entries the switcher holds at that moment. The callbacks
 * capture the owner's address, so an owner must not be moved once made.
 */
#pragma once

#include "model/Uuid.h"
#include "model/space/SpaceEntry.h"
#include "search/SpaceSwitcherModel.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

namespace quillory::test {

inline SpaceEntry switcherEntry(const QString& name, std::optional<QString> icon = std::nullopt,
                                std::optional<QString> color = std::nullopt) {
    SpaceEntry result;
    result.id = uuid::random();
    result.name = name;
    result.file = SpaceEntry::fileName(result.id);
    result.icon = std::move(icon);
    result.color = std::move(color);
    return result;
}

// Plays the window for the switcher or its model: the first entry is on screen, the open flag
// is held here and written back, and every callback is logged in order.
template <typename Switcher>
struct SwitcherOwner {
    QStringList log;
    std::unique_ptr<Switcher> switcher;

    SwitcherOwner(QList<SpaceEntry> entries, bool presented, bool enabled) {
        SpaceSwitcherModel::Fields fields;
        fields.entries = entries;
        // An empty list has no first entry to read, so nothing is active then.
        fields.activeID = entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.first().id);
        fields.isPresented = presented;
        fields.isEnabled = enabled;
        fields.setPresented = [this](bool open) {
            log << QStringLiteral("presented %1").arg(open);
            setPresented(open);
        };
        fields.onSelect = [this](const QUuid& id) { log << "select " + name(id); };
        fields.onCreate = [this] { log << QStringLiteral("create"); };
        fields.onRename = [this](const QUuid& id, const QString& text) { log << "rename " + name(id) + " [" + text + "]"; };
        fields.onChangeIcon = [this](const QUuid& id, const QString& symbol) { log << "icon " + name(id) + " " + symbol; };
        fields.onChangeColor = [this](const QUuid& id, const QString& theme) { log << "color " + name(id) + " " + theme; };
        fields.onDelete = [this](const SpaceEntry& e) { log << "delete " + e.name; };
        fields.onExport = [this](const SpaceEntry& e) { log << "export " + e.name; };
        fields.onMove = [this](const QUuid& moved, const QUuid& onto) { log << "move " + name(moved) + " " + name(onto); };
        switcher = std::make_unique<Switcher>(fields);
    }

    // Called directly by a test, this changes the flag without adding a "presented" line of its
    // own.
    void setPresented(bool open) {
        auto next = switcher->fields();
        next.isPresented = open;
        switcher->setFields(next);
    }
    QString name(const QUuid& id) const {
        for (const SpaceEntry& e : switcher->fields().entries)
            if (e.id == id) return e.name;
        // Reached when the id is not among the current entries, so the log line is still written.
        return QStringLiteral("?");
    }
};

}  // namespace quillory::test
