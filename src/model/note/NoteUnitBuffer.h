#pragma once

#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace quillory {

// UTF-16 units appended with no check but for room, kept from one text to the next: the
// Markdown reader's working texts, rebuilt for every line and block.
class NoteUnitBuffer {
public:
    qsizetype size() const { return size_; }
    // Empties the buffer with room for `units`.
    void reset(qsizetype units) {
        size_ = 0;
        if (qsizetype(units_.size()) < units) units_.resize(size_t(units));
    }
    QStringView view(qsizetype from, qsizetype length) const { return QStringView(units_.data() + from, length); }
    QStringView view() const { return view(0, size_); }
    // Drops the units from `size` on.
    void truncate(qsizetype size) { size_ = std::min(size_, size); }
    NoteUnitBuffer& operator+=(QStringView text) {
        char16_t* at = room(text.size());
        std::copy_n(text.utf16(), text.size(), at);
        return *this;
    }
    NoteUnitBuffer& operator+=(char16_t unit) {
        *room(1) = unit;
        return *this;
    }
    void append(qsizetype count, char16_t unit) { std::fill_n(room(count), count, unit); }
    // Appends `units` units for the caller to write, there.
    char16_t* room(qsizetype units) {
        if (size_ + units > qsizetype(units_.size())) units_.resize(size_t(std::max(size_ + units, 2 * size_)));
        char16_t* at = units_.data() + size_;
        size_ += units;
        return at;
    }

private:
    std::vector<char16_t> units_;
    qsizetype size_ = 0;
};

}  // namespace quillory
