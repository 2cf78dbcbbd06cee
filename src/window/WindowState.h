#pragma once

// One member of the window's state: a getter, a setter that notifies only on a change, and
// its change signal. Views connect to the signals of the members they draw.
#define QUILLORY_WINDOW_STATE(Type, name, setter, ...)          \
public:                                                         \
    const Type& name() const { return name##_; }                \
    void setter(const Type& value) {                            \
        if (name##_ == value) return;                           \
        name##_ = value;                                        \
        emit name##Changed();                                   \
    }                                                           \
    Q_SIGNAL void name##Changed();                              \
                                                                \
private:                                                        \
    Type name##_ = __VA_ARGS__;
