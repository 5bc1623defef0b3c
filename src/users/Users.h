#pragma once

#include "core/Rights.h"

#include <QString>

// Users of the program (table YH): passwords, signing in and out, and the rules that keep at least
// one owner able to manage them. Passwords are kept only as salted Argon2id hashes (libsodium).
namespace Users
{

constexpr int MaxFailures = 5; // wrong passwords in a row before the user is locked
constexpr int LockSeconds = 60; // the first lock; each further one waits longer (lockSeconds)
// How long the `level`-th lock of a name or a PC lasts: 1, 5, 15 minutes, then an hour each time.
int lockSeconds(int level);
// Wrong passwords in a row typed at one PC, whatever the names, before that PC is locked.
constexpr int MaxPcFailures = 2 * MaxFailures;
// Where this PC keeps its own count of wrong passwords (a file of this PC's user, never the shared data
// folder); tests point it at their own folder.
void setPcStatePath(const QString& path);
// The PC marked as the owner's (用户权限 → 设为老板电脑): there the owner's name is never locked by
// wrong passwords typed at other PCs, only by this PC's own count. True when this is that PC.
bool isOwnersPc();
// Marks this PC as the owner's, by the signed-in owner; logged. False after showing why.
bool markOwnersPc();
QString thisPcId();

// "$argon2id$v=19$m=...": salt and cost travel inside the text. Empty when hashing failed.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& stored, const QString& password);

// Empty when the password may be used; otherwise what to tell the user.
QString passwordProblem(const QString& password, const QString& repeated);

// Any user defined: then the program asks who is there. False after a shown failure too.
bool anyUsers();

// Empty when, with user `yhbh` given `role` and `enabled` (or removed), there would still be an
// enabled owner whenever there are users at all; otherwise the refusal. `yhbh` empty: a new user.
QString ownerProblem(const QString& yhbh, Rights::Role role, bool enabled, bool removing = false);

// Stores a new hash for the user and clears a lock. Runs on the shared connection, inside the caller's
// transaction, which has logged the change first (the store refuses it otherwise). False after a shown failure.
bool storePassword(const QString& yhbh, const QString& password);

// Who the log names for what is done before anyone has signed in: the first users are made by the
// shop's setting up, not by the owner that comes of it. No user may take this name.
QString setupName();

// Adds (empty `yhbh`) or changes a user; a non-empty `password` replaces the stored hash. Owner only,
// keeps an enabled owner, recorded in the audit log without the password, in one transaction. A
// password set for anyone but the signed-in user is a reset: that user must change it at the next
// sign-in. After the first user the session goes on as setupName() with the owner's rights until
// someone signs in. False after a shown refusal or failure. `newCode` receives the code.
bool saveUser(const QString& yhbh, const QString& name, Rights::Role role, bool enabled, const QString& password,
    QString* newCode = nullptr);
// The signed-in user's own new password; clears a reset's demand to change it. Recorded. False after a
// shown failure.
bool changeOwnPassword(const QString& password);
// Removes a user (not the one signed in unless it is the last user). Same rules as saveUser.
bool removeUser(const QString& yhbh);

struct SignInResult {
    bool ok = false;
    QString message; // what to tell the person at the desk when refused
    bool mustChangePassword = false; // signed in on a password the owner reset
};
// Checks the name and password; on success the user is signed in (Rights::setSession). Every attempt
// is recorded in the audit log. Five wrong passwords in a row lock the name for a minute.
SignInResult signIn(const QString& name, const QString& password);
void signOut();

} // namespace Users
