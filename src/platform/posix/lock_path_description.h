#pragma once
// What sits at a lock's path when the lock cannot be taken there, for a person: the lock's
// path lies in a folder every user may write, so anyone may have planted something there.

#include <string>

// "/tmp/x.lock is a directory owned by user mallory (uid 1001)", "... is a symbolic link to
// /etc/passwd owned by ...", "... is a file owned by user root (uid 0) that this user may not
// open (mode 0600)". Looks without following a link or opening anything. Empty when nothing is
// there, when what is there can carry the lock (a file this user may open), or when the
// system does not tell. The names are as the file system holds them: escape them
// before they reach a terminal.
std::string DescribeLockPath(const std::string& path);
