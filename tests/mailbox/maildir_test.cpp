// SPDX-License-Identifier: LGPL-2.1-or-later
// Maildir folders: listing new/ and cur/ with the flags of the file names, delivery through
// tmp/, changing flags, and deliveries that fail or are killed half way.
#include "testsupport.h"

#include <velmo/mailbox.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmo;
using TestSupport::writeFile;

Q_DECLARE_METATYPE(Maildir::Flags)

namespace {

// Hidden files are included, so a leftover with a leading dot would be noticed too. A directory
// that does not exist gives an empty list.
QStringList filesIn(const QString &directory) { return QDir(directory).entryList(QDir::Files | QDir::Hidden); }

// Lowers the largest file this process may write, as a full disk would; writing more fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit drops; the other way round, a write in between
        // could end the process.
        getrlimit(RLIMIT_FSIZE, &mSaved);
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = mSaved;
        // Only the soft limit is lowered. The hard one stays, which lets the destructor raise the
        // soft limit again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: the limit is back before SIGXFSZ regains its old handler.
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved;
    void (*mHandler)(int);
};

// Never returns, so the interrupted write cannot go on or report an error. pause() comes back
// after any handled signal, hence the loop.
extern "C" void waitToBeKilled(int)
{
    for (;;) {
        pause();
    }
}

} // namespace

class MaildirTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void createAndValidate();
    void listsNewThenCur_data();
    void listsNewThenCur();
    void deliver_data();
    void deliver();
    void namesAreUnique();
    void setFlags();
    void readMessage();
    void failedWriteLeavesNothing();
    void failedRenameLeavesNothing();
    void killedDeliveryStaysInTmp();

private:
    // Held by pointer so that init() can replace it; the assignment deletes the directory of the
    // test before.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mPath;
};

// Runs before each test function and data row. The Maildir path is only named here, not created,
// which createAndValidate() relies on.
void MaildirTest::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mPath = mDir->filePath(QStringLiteral("Maildir"));
}

void MaildirTest::createAndValidate()
{
    Maildir maildir(mPath);
    QCOMPARE(maildir.path(), mPath);
    QVERIFY(!maildir.isValid());
    QVERIFY(maildir.entries().isEmpty());
    // With cur/ alone the folder is not valid yet; create() adds what is missing, and calling it
    // on a complete folder succeeds as well.
    QVERIFY(QDir().mkpath(mPath + QStringLiteral("/cur")));
    QVERIFY(!maildir.isValid());
    QVERIFY(maildir.create());
    QVERIFY(maildir.isValid());
    QVERIFY(maildir.create());

    // A file where the folder should be.
    QVERIFY(writeFile(mDir->filePath(QStringLiteral("file")), "x"));
    Maildir onAFile(mDir->filePath(QStringLiteral("file")));
    QVERIFY(!onAFile.create());
    QVERIFY(!onAFile.errorString().isEmpty());
}

void MaildirTest::listsNewThenCur_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<Maildir::Flags>("flags");

    QTest::newRow("new") << "new"
                         << "1700000000.M1P2.host"
                         << "1700000000.M1P2.host" << Maildir::Flags();
    QTest::newRow("seen") << "cur"
                          << "k:2,S"
                          << "k" << Maildir::Flags(Maildir::Seen);
    QTest::newRow("all six") << "cur"
                             << "k:2,DFPRST"
                             << "k"
                             << (Maildir::Draft | Maildir::Flagged | Maildir::Passed | Maildir::Replied | Maildir::Seen
                                    | Maildir::Trashed);
    // Lower case letters are keywords: they are accepted in the name but do not show up in the
    // flags.
    QTest::newRow("keyword letters") << "cur"
                                     << "k:2,RSab"
                                     << "k" << (Maildir::Replied | Maildir::Seen);
    QTest::newRow("no flags") << "cur"
                              << "k:2,"
                              << "k" << Maildir::Flags();
    // Letters count as flags only after "2,". With "1," the S is not Seen, though the key still
    // ends at the colon.
    QTest::newRow("experimental info") << "cur"
                                       << "k:1,S"
                                       << "k" << Maildir::Flags();
    QTest::newRow("flags in new") << "new"
                                  << "k:2,F"
                                  << "k" << Maildir::Flags(Maildir::Flagged);
    // \057 and \072 are the octal escapes for slash and colon. The key keeps them as written
    // instead of decoding them.
    QTest::newRow("escaped host") << "cur"
                                  << "k.a\\057b\\072c:2,T"
                                  << "k.a\\057b\\072c" << Maildir::Flags(Maildir::Trashed);
}

void MaildirTest::listsNewThenCur()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(Maildir::Flags, flags);

    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    // Of these extra files only this one may be listed; the hidden file, the one in tmp/ and the
    // subfolder must not be. With the file of the row that makes two entries.
    QVERIFY(writeFile(mPath + QStringLiteral("/cur/0-before:2,S"), "a"));
    QVERIFY(writeFile(mPath + QStringLiteral("/new/.hidden"), "a"));
    QVERIFY(writeFile(mPath + QStringLiteral("/tmp/in-tmp"), "a"));
    QVERIFY(QDir().mkpath(mPath + QStringLiteral("/cur/subfolder")));
    QVERIFY(writeFile(mPath + QLatin1Char('/') + directory + QLatin1Char('/') + name, "message"));

    const QVector<MaildirEntry> entries = maildir.entries();
    QCOMPARE(entries.size(), 2);
    // Entries of new/ come before those of cur/, so a new file is first. Within cur/ the
    // "0-before" file sorts ahead of the names starting with k, so the file of the row is last.
    const MaildirEntry entry = directory == QLatin1String("new") ? entries.first() : entries.last();
    QCOMPARE(entry.fileName(), name);
    QCOMPARE(entry.key(), key);
    QCOMPARE(entry.flags(), flags);
    QCOMPARE(entry.isNew(), directory == QLatin1String("new"));
    QCOMPARE(entry.filePath(), mPath + QLatin1Char('/') + directory + QLatin1Char('/') + name);
    QCOMPARE(maildir.readMessage(entry), QByteArray("message"));
    if (directory == QLatin1String("new")) {
        QCOMPARE(entries.last().fileName(), QStringLiteral("0-before:2,S"));
    }
}

void MaildirTest::deliver_data()
{
    QTest::addColumn<Maildir::Flags>("flags");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("info");
    QTest::newRow("into new") << Maildir::Flags() << "new"
                              << "";
    // The letters are written in alphabetical order, R before S, whatever the order in which the
    // flags are combined.
    QTest::newRow("into cur with flags") << (Maildir::Seen | Maildir::Replied) << "cur"
                                         << ":2,RS";
}

void MaildirTest::deliver()
{
    QFETCH(Maildir::Flags, flags);
    QFETCH(QString, directory);
    QFETCH(QString, info);

    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    const QByteArray message = "Subject: a\n\nbody\n";
    const MaildirEntry entry = maildir.deliver(message, flags);
    QVERIFY2(!entry.isNull(), qPrintable(maildir.errorString()));
    QVERIFY(maildir.errorString().isEmpty());
    QCOMPARE(entry.flags(), flags);
    QCOMPARE(entry.isNew(), flags == Maildir::NoFlags);
    // The file name is the key plus the info part, which is empty for a message in new/. The key
    // may hold no colon, which would start the info part too early, and no slash, which would name
    // another directory.
    QCOMPARE(entry.fileName(), entry.key() + info);
    QVERIFY(!entry.key().contains(QLatin1Char(':')));
    QVERIFY(!entry.key().contains(QLatin1Char('/')));
    QCOMPARE(filesIn(mPath + QLatin1Char('/') + directory), QStringList {entry.fileName()});
    QVERIFY(filesIn(mPath + QStringLiteral("/tmp")).isEmpty());
    // Masks out the read bits of group and others; none may be set, so the message is not readable
    // for them.
    QCOMPARE(QFile(entry.filePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(maildir.readMessage(entry), message);
    QCOMPARE(maildir.entries().size(), 1);
    QCOMPARE(maildir.entries().first().filePath(), entry.filePath());
}

void MaildirTest::namesAreUnique()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    // Equal keys would collapse in the set, and a failed delivery would add the empty key at most
    // once. Counting the files as well shows that no message replaced another.
    QSet<QString> keys;
    for (int i = 0; i < 50; ++i) {
        keys.insert(maildir.deliver("x\n").key());
    }
    QCOMPARE(keys.size(), 50);
    QCOMPARE(filesIn(mPath + QStringLiteral("/new")).size(), 50);
}

void MaildirTest::setFlags()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    const MaildirEntry delivered = maildir.deliver("Subject: a\n\n");
    // Setting a flag moves the message from new/ to cur/ under the same key, so the old entry no
    // longer names a file.
    const MaildirEntry seen = maildir.setFlags(delivered, Maildir::Seen);
    QVERIFY(!seen.isNull());
    QVERIFY(!seen.isNew());
    QCOMPARE(seen.key(), delivered.key());
    QCOMPARE(seen.fileName(), delivered.key() + QStringLiteral(":2,S"));
    QVERIFY(!QFile::exists(delivered.filePath()));
    QVERIFY(QFile::exists(seen.filePath()));

    // Keywords of other programs stay.
    QVERIFY(QFile::rename(seen.filePath(), mPath + QStringLiteral("/cur/") + seen.key() + QStringLiteral(":2,Sb")));
    // The rename above went past the library, so the folder is listed again to get an entry with
    // the current name.
    const MaildirEntry listed = maildir.entries().first();
    // The flags given replace the old ones instead of adding to them: ":2,Sb" loses S, gains D, F
    // and T and keeps the keyword b, which gives ":2,DFTb".
    const MaildirEntry flagged = maildir.setFlags(listed, Maildir::Flagged | Maildir::Trashed | Maildir::Draft);
    QCOMPARE(flagged.fileName(), delivered.key() + QStringLiteral(":2,DFTb"));
    QCOMPARE(flagged.flags(), Maildir::Flagged | Maildir::Trashed | Maildir::Draft);
    QCOMPARE(maildir.setFlags(flagged, Maildir::NoFlags).fileName(), delivered.key() + QStringLiteral(":2,b"));

    // The same flags again change nothing; a file that is gone fails.
    const MaildirEntry unchanged = maildir.setFlags(maildir.entries().first(), Maildir::NoFlags);
    QCOMPARE(unchanged.fileName(), delivered.key() + QStringLiteral(":2,b"));
    // This entry still names the ":2,S" file, which the rename to ":2,Sb" took away.
    QVERIFY(maildir.setFlags(seen, Maildir::Flagged).isNull());
    QVERIFY(maildir.errorString().contains(QStringLiteral("No such file")));
    QVERIFY(maildir.setFlags(MaildirEntry(), Maildir::Seen).isNull());
}

void MaildirTest::readMessage()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    QVERIFY(writeFile(mPath + QStringLiteral("/new/crlf"), "Subject: a\r\n\r\nbody\r\n"));
    QCOMPARE(maildir.readMessage(maildir.entries().first()), QByteArray("Subject: a\n\nbody\n"));
    QVERIFY(QFile::remove(mPath + QStringLiteral("/new/crlf")));
    // The folder is empty now, so value(0) gives a null entry where first() would need an element.
    // Reading it returns no bytes and sets the error string.
    QVERIFY(maildir.readMessage(maildir.entries().value(0)).isEmpty());
    QVERIFY(!maildir.errorString().isEmpty());
}

void MaildirTest::failedWriteLeavesNothing()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    MaildirEntry entry;
    {
        // The limit holds for the whole process, so the block ends it before the checks and the
        // last delivery. 65536 bytes against 4096 make the write fail part of the way, and Seen
        // makes cur/ the target.
        const FileSizeLimit fullDisk(4096);
        entry = maildir.deliver(QByteArray(65536, 'x'), Maildir::Seen);
    }
    QVERIFY(entry.isNull());
    QVERIFY2(maildir.errorString().contains(QStringLiteral("File too large")), qPrintable(maildir.errorString()));
    for (const char *directory : {"/new", "/cur", "/tmp"}) {
        QVERIFY(filesIn(mPath + QLatin1String(directory)).isEmpty());
    }
    // A failed delivery leaves the Maildir object usable.
    QVERIFY(!maildir.deliver("x\n").isNull());
}

void MaildirTest::failedRenameLeavesNothing()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    // Without new/ the message can still be written to tmp/, but not moved on. The error has to
    // name new/, and the copy in tmp/ has to be gone.
    QVERIFY(QDir(mPath + QStringLiteral("/new")).removeRecursively());
    QVERIFY(maildir.deliver("Subject: a\n\n").isNull());
    QVERIFY(maildir.errorString().contains(QStringLiteral("/new/")));
    QVERIFY(filesIn(mPath + QStringLiteral("/tmp")).isEmpty());

    // Now the delivery fails one step earlier, when the file in tmp/ is created, and the error
    // names that path.
    QVERIFY(QDir(mPath + QStringLiteral("/tmp")).removeRecursively());
    QVERIFY(maildir.deliver("Subject: a\n\n").isNull());
    QVERIFY(maildir.errorString().contains(QStringLiteral("/tmp/")));
}

void MaildirTest::killedDeliveryStaysInTmp()
{
    Maildir maildir(mPath);
    QVERIFY(maildir.create());
    // The child's write stops at the file size limit, where the signal that brings holds it
    // until it is killed.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Both limits are lowered, as the child never needs to raise them again.
        const rlimit small = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, waitToBeKilled);
        maildir.deliver(QByteArray(65536, 'x'));
        // Reached only if the signal did not hold the child. _exit() skips the cleanup of the
        // copied parent process, such as the test framework's exit handlers.
        _exit(0);
    }
    const QString tmp = mPath + QStringLiteral("/tmp");
    // A size of exactly 4096 shows that the child has filled the file up to its limit. The count
    // is tested first because first() needs a list that is not empty.
    QTRY_VERIFY_WITH_TIMEOUT(
        filesIn(tmp).size() == 1 && QFileInfo(tmp + QLatin1Char('/') + filesIn(tmp).first()).size() == 4096, 60000);
    // SIGKILL cannot be caught, so no code in the child gets to remove the file.
    kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // False if the child had left through _exit(0), so this proves that the delivery was cut off
    // and did not finish.
    QVERIFY(WIFSIGNALED(status));
    // The partial message is still in tmp/ but is not listed, so a reader of the folder never sees
    // half a message.
    QVERIFY(maildir.entries().isEmpty());
    QCOMPARE(filesIn(mPath + QStringLiteral("/tmp")).size(), 1);
}

QTEST_GUILESS_MAIN(MaildirTest)
#include "maildir_test.moc"
