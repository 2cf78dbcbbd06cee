#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace quillory {

// Small enumerations that travel as fixed texts. Each one specialises RawValues with its
// texts in declaration order, so the enumerators must run 0, 1, 2, ... without gaps.
template <class E>
struct RawValues;

template <class E>
QString rawValue(E value) {
    return QString::fromLatin1(RawValues<E>::values.at(static_cast<std::size_t>(value)));
}

template <class E>
std::optional<E> fromRawValue(QStringView raw) {
    const auto& values = RawValues<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (raw == QLatin1StringView(values[i])) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case in declaration order.
template <class E>
constexpr auto allCases() {
    std::array<E, RawValues<E>::values.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
    return cases;
}

}  // namespace quillory
