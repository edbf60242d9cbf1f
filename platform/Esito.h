#pragma once

// The result of an operation of the core: success, or an error with its number and text. Windows turn an
// error into their own message; nothing throws across the event loop.

#include <QString>

#include <optional>
#include <utility>

// A file SQLite could not make for an operation, as the program's file layer saw the system refuse it: a journal or a
// commit's super-journal beside its archive, by its path, or a temporary file, which SQLite names itself (no path: it
// was refused in SQLite's temporary folder); and the system's error (errno), 0 when it is not known.
struct FileNonCreato {
    QString percorso;
    int errore = 0;
};

struct Errore {
    long numero = 0;       // the system's error number where it has one, else 0
    QString descrizione;
    QString archivio = {};   // the database file the error came from, when the data layer knows it
    // SQLite's (extended) result code where SQLite gave the error, kept when the number is replaced (an opening's),
    // so that what SQLite met is judged by its code, never by its words; else 0.
    long codiceSqlite = 0;
    // What the operation adds to its failure (which employers it wrote, that nothing changed): lines a box shows after
    // the program's words of the failure, whatever words those are.
    QString aggiunta = {};
    // The file whose making failed the statement, where that was its failure: the folder it was refused in is the one
    // to name (not the archive's nor SQLite's temporary folder by a guess).
    std::optional<FileNonCreato> nonCreato = {};

    void aggiungi(const QString& riga) { aggiunta = aggiunta.isEmpty() ? riga : aggiunta + u'\n' + riga; }
};

class [[nodiscard]] Esito {
public:
    Esito() = default;   // success
    static Esito ok() { return {}; }
    static Esito errore(QString descrizione, long numero = 0)
    {
        Esito e;
        e.errore_ = Errore{numero, std::move(descrizione)};
        return e;
    }
    static Esito errore(const Errore& err)
    {
        Esito e;
        e.errore_ = err;
        return e;
    }

    bool riuscito() const { return !errore_.has_value(); }
    explicit operator bool() const { return riuscito(); }
    const Errore& errore() const { return *errore_; }
    QString descrizione() const { return errore_ ? errore_->descrizione : QString(); }

private:
    std::optional<Errore> errore_;
};

// A value or an error.
template <typename T>
class [[nodiscard]] Risultato {
public:
    Risultato(T valore) : valore_(std::move(valore)) {}
    Risultato(const Esito& esito) : esito_(esito) {}

    bool riuscito() const { return valore_.has_value(); }
    explicit operator bool() const { return riuscito(); }
    const T& valore() const { return *valore_; }
    T& valore() { return *valore_; }
    const T& operator*() const { return *valore_; }
    T& operator*() { return *valore_; }
    const T* operator->() const { return &*valore_; }
    T* operator->() { return &*valore_; }
    Esito esito() const { return valore_ ? Esito::ok() : esito_; }
    QString descrizione() const { return esito_.descrizione(); }

private:
    std::optional<T> valore_;
    Esito esito_;
};
