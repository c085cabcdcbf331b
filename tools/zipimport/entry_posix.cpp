/*
 * Hands the command-line paths to the import command and returns its exit code.
 */
#include "tools/zipimport/zip_import_command.h"

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
    return zipimport::runZipImportCommand(arguments);
}
