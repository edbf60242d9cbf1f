#pragma once

// POSIX ACLs as the kernel stores them in the extended attributes "system.posix_acl_access" and
// "system.posix_acl_default" (no setfacl/getfacl needed): a default ACL set on a folder, an ACL read back.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/types.h>
#include <sys/xattr.h>

namespace AclProva {

enum Tag : std::uint16_t {
    Utente = 0x01,
    UtenteNominato = 0x02,
    Gruppo = 0x04,
    GruppoNominato = 0x08,
    Maschera = 0x10,
    Altri = 0x20
};

struct Voce {
    std::uint16_t tag = 0, permessi = 0;
    std::uint32_t id = UINT32_MAX;
};

// Entries in the kernel's order (by tag, then id).
inline bool Imposta(const QString& percorso, const char* nome, const std::vector<Voce>& voci)
{
    QByteArray acl(4, '\0');
    const std::uint32_t versione = 2;
    std::memcpy(acl.data(), &versione, 4);
    for (const Voce& v : voci)
        acl.append(reinterpret_cast<const char*>(&v), sizeof v);
    return ::setxattr(QFile::encodeName(percorso).constData(), nome, acl.constData(), static_cast<size_t>(acl.size()),
                      0)
           == 0;
}

// The office's default ACL for its clerks' group: the owner and the group `gruppo` rwx, nobody else.
inline bool PredefinitaPerGruppo(const QString& cartella, gid_t gruppo)
{
    return Imposta(
        cartella, "system.posix_acl_default",
        {{Utente, 7}, {Gruppo, 0}, {GruppoNominato, 7, static_cast<std::uint32_t>(gruppo)}, {Maschera, 7}, {Altri, 0}});
}

// The entries of a file's access ACL; nullopt where it has none beyond its mode.
inline std::optional<std::vector<Voce>> Leggi(const QString& percorso)
{
    const QByteArray nome = QFile::encodeName(percorso);
    const ssize_t n = ::lgetxattr(nome.constData(), "system.posix_acl_access", nullptr, 0);
    if (n <= 4)
        return std::nullopt;
    QByteArray acl(n, '\0');
    if (::lgetxattr(nome.constData(), "system.posix_acl_access", acl.data(), static_cast<size_t>(n)) != n)
        return std::nullopt;
    std::vector<Voce> voci;
    for (qsizetype i = 4; i + static_cast<qsizetype>(sizeof(Voce)) <= acl.size(); i += sizeof(Voce)) {
        Voce v;
        std::memcpy(&v, acl.constData() + i, sizeof v);
        voci.push_back(v);
    }
    return voci;
}

// The permissions of the first entry with that tag (and id, for a named one); -1 when there is none.
inline int Permessi(const std::vector<Voce>& voci, std::uint16_t tag, std::uint32_t id = UINT32_MAX)
{
    for (const Voce& v : voci)
        if (v.tag == tag && (id == UINT32_MAX || v.id == id))
            return v.permessi;
    return -1;
}

} // namespace AclProva
