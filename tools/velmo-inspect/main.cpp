// SPDX-License-Identifier: LGPL-2.1-or-later
// velmo-inspect: shows what mail messages are made of, using only the library's public API.
#include "commandline.h"
#include "inspector.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = Inspect::ExitOk;
    const std::optional<Inspect::Options> options = Inspect::parseCommandLine(app.arguments(), &status);
    if (!options) {
        return status;
    }
    Inspect::Inspector inspector(*options);
    if (!inspector.prepare()) {
        return inspector.finish();
    }
    for (const QString &file : options->files) {
        inspector.inspectFile(file);
    }
    return inspector.finish();
}
