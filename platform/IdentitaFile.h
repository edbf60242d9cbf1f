#pragma once

// A file or folder known by what it is (device and inode), which every path that reaches it shares: a link, a bind
// mount, another spelling of the same folder. Data folders and the files in them are compared so, never by the
// path's text.

#include <QString>

// A key that two paths of the same file share: its device and inode, or, when it cannot be read (nothing there),
// the cleaned absolute path.
QString IdentitaFile(const QString& percorso);
bool StessoFile(const QString& a, const QString& b);
