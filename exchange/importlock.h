#ifndef IMPORTLOCK_H
#define IMPORTLOCK_H

#include <QString>

namespace importlock {

// The imports find the records they write by a key (a uuid, a rule's search
// fields) and insert those they do not find. Two imports that run at the
// same time both miss a record the other writes and both insert it: the
// record is doubled (a table without a unique key on it), or the later
// commit fails. Each import takes this lock in its transaction on the
// default connection once the transaction is open, so imports run one after
// the other and each finds what the one before it committed. The lock ends
// with the transaction. False: it could not be taken (the statement failed).
bool lockImports();

// The statement that takes the lock, for messages.
QString lockStatement();

} // namespace importlock

#endif // IMPORTLOCK_H
