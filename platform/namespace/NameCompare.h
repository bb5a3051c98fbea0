#pragma once
// The order of file names in the namespace: natural ("Datei2" before
// "Datei10"), ignoring letter case and accents first, then telling accents
// apart, and last the exact bytes of the host names. The answer is 0 only for
// byte-equal names, and the order is a strict weak order.

#include <QByteArray>
#include <QByteArrayView>

namespace shellns {

// -1, 0 or 1.
int compareNames(QByteArrayView a, QByteArrayView b);

// A key whose byte order (memcmp, then shorter first) is exactly the order of
// compareNames: sorting many names compares keys made once instead.
QByteArray nameSortKey(QByteArrayView name);
// The same key appended to `out`.
void appendNameSortKey(QByteArray& out, QByteArrayView name);

} // namespace shellns
