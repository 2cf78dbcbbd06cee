#pragma once

#include <QtGlobal>
#include <initializer_list>
#include <optional>

namespace quillory {

// Inline styles of a run as a bit set; other bits carry no meaning but are kept.
struct NoteInlineStyle {
    qint64 rawValue = 0;

    static const NoteInlineStyle bold, italic, underline, strikethrough, code, highlight;

    constexpr NoteInlineStyle() = default;
    constexpr explicit NoteInlineStyle(qint64 raw) : rawValue(raw) {}
    constexpr NoteInlineStyle(std::initializer_list<NoteInlineStyle> members) {
        for (const NoteInlineStyle m : members) rawValue |= m.rawValue;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(NoteInlineStyle member) const { return (rawValue & member.rawValue) == member.rawValue; }

    constexpr NoteInlineStyle operator|(NoteInlineStyle o) const { return NoteInlineStyle(rawValue | o.rawValue); }
    constexpr NoteInlineStyle operator&(NoteInlineStyle o) const { return NoteInlineStyle(rawValue & o.rawValue); }
    constexpr NoteInlineStyle operator^(NoteInlineStyle o) const { return NoteInlineStyle(rawValue ^ o.rawValue); }
    constexpr NoteInlineStyle subtracting(NoteInlineStyle o) const { return NoteInlineStyle(rawValue & ~o.rawValue); }
    constexpr NoteInlineStyle& operator|=(NoteInlineStyle o) { rawValue |= o.rawValue; return *this; }

    // True when the member was not yet in the set.
    constexpr bool insert(NoteInlineStyle member) {
        const bool isNew = !contains(member);
        rawValue |= member.rawValue;
        return isNew;
    }
    // The removed member, or none when it was absent.
    constexpr std::optional<NoteInlineStyle> remove(NoteInlineStyle member) {
        const NoteInlineStyle present = *this & member;
        rawValue &= ~member.rawValue;
        if (present.isEmpty()) return std::nullopt;
        return present;
    }
    // Or-in; returns the part of the member that was already present, or none.
    constexpr std::optional<NoteInlineStyle> update(NoteInlineStyle member) {
        const NoteInlineStyle present = *this & member;
        rawValue |= member.rawValue;
        if (present.isEmpty()) return std::nullopt;
        return present;
    }

    constexpr bool operator==(const NoteInlineStyle&) const = default;
};

inline constexpr NoteInlineStyle NoteInlineStyle::bold = NoteInlineStyle(qint64(1));
inline constexpr NoteInlineStyle NoteInlineStyle::italic = NoteInlineStyle(qint64(2));
inline constexpr NoteInlineStyle NoteInlineStyle::underline = NoteInlineStyle(qint64(4));
inline constexpr NoteInlineStyle NoteInlineStyle::strikethrough = NoteInlineStyle(qint64(8));
inline constexpr NoteInlineStyle NoteInlineStyle::code = NoteInlineStyle(qint64(16));
inline constexpr NoteInlineStyle NoteInlineStyle::highlight = NoteInlineStyle(qint64(32));

}  // namespace quillory
