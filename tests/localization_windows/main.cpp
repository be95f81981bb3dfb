// Runs the offscreen window tests of the localization layer.
#include "UApplication.h"

#include <QTest>

int RunLocalizationEditorTests(int argc, char *argv[]);
int RunMultimapEditorTests(int argc, char *argv[]);
int RunRegistrationTests(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    int failed = RunLocalizationEditorTests(argc, argv);
    failed += RunMultimapEditorTests(argc, argv);
    failed += RunRegistrationTests(argc, argv);
    return failed;
}
