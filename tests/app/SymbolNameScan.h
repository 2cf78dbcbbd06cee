#pragma once

#include <QList>
#include <QString>

namespace quillory::test {

// One symbol name as the sources hand it to a call that takes a symbol name.
struct SymbolNameUse {
    QString name;
    QString file;  // relative to the scanned folder
    int line = 0;
    QString how;   // "kit", "parameter", "field", "assigned", "returned" or "list"
};

// Every string literal of the C++ sources under `root` that is written where the code takes a
// symbol name: an argument of the kit's symbol calls, an argument for a parameter named like a
// symbol (of a function, constructor or lambda, found from their declarations), a braced value
// for a field named like a symbol (positional or designated, lists of such values included), an
// assignment to a name like a symbol, a value returned by a function named for a symbol or an
// icon, and the items of a list named for symbols or icons. "Named like a symbol" is "symbol",
// "systemImage" or a name ending in "Symbol", and "name" or "value" inside a type or function
// whose name says "Symbol".
QList<SymbolNameUse> scanSymbolNames(const QString& root);

}  // namespace quillory::test
