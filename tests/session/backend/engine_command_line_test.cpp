/*
 * Pins the launch commands derived from an assets folder path as exact strings: the engine folder
 * beside it, the program to run and the quoted command line. The paths with a space show why the
 * program, script and folder arguments each need their own quotes.
 */
#include "session/backend/engine_command_line.h"

#include <gtest/gtest.h>

TEST(EngineCommandLine, NodeRunsTheModuleBesideTheAssetsFolder)
{
    const EngineLaunchCommand c = engineLaunchCommand(L"C:\\Oxbrin Free\\assets", ProcessorModel::Cpu80386);
    EXPECT_EQ(c.engineFolder, L"C:\\Oxbrin Free\\engine");
    EXPECT_EQ(c.program, L"C:\\Oxbrin Free\\engine\\node.exe");
    EXPECT_EQ(c.commandLine,
              L"\"C:\\Oxbrin Free\\engine\\node.exe\" --no-warnings \"C:\\Oxbrin Free\\engine\\engine.mjs\" 80386 "
              L"\"C:\\Oxbrin Free\\assets\"");
}

TEST(EngineCommandLine, The486HasItsOwnLauncher)
{
    // The trailing backslash must not shift the result: the engine folder is still the sibling of
    // assets. This launcher gets neither a script nor a model argument.
    const EngineLaunchCommand c = engineLaunchCommand(L"D:\\apps\\Oxbrin\\assets\\", ProcessorModel::Cpu80486);
    EXPECT_EQ(c.engineFolder, L"D:\\apps\\Oxbrin\\engine");
    EXPECT_EQ(c.commandLine, L"\"D:\\apps\\Oxbrin\\engine\\Oxbrin486.exe\" \"D:\\apps\\Oxbrin\\assets\\\"");
}

TEST(EngineCommandLine, WebServiceRunsBesideTheEngine)
{
    // Unlike the engine's command, this one passes no assets folder.
    const EngineLaunchCommand c = webServiceLaunchCommand(L"C:\\Oxbrin Free\\assets");
    EXPECT_EQ(c.engineFolder, L"C:\\Oxbrin Free\\engine");
    EXPECT_EQ(c.program, L"C:\\Oxbrin Free\\engine\\node.exe");
    EXPECT_EQ(c.commandLine,
              L"\"C:\\Oxbrin Free\\engine\\node.exe\" --no-warnings \"C:\\Oxbrin Free\\engine\\roamer-service.mjs\"");
}
