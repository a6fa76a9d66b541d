// Linked into every test executable: the process runs in a home folder of
// its own, made before main and removed at exit. No test reads or writes the
// files of the user who runs it (the editor's settings, the Documents folder,
// the user's fonts), parallel tests never share them, and the programs a test
// starts inherit the same home.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
class PrivateHome
{
public:
    PrivateHome()
    {
        std::error_code error;
        const auto* scratch = std::getenv ("VELDT_TEST_TMP");
        const std::filesystem::path base = scratch != nullptr ? std::filesystem::path (scratch)
                                                              : std::filesystem::temp_directory_path (error);
        std::filesystem::create_directories (base, error);

        auto pattern = (base / "home-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::perror (("cannot make a private home folder in " + base.string()).c_str());
            std::exit (EXIT_FAILURE);
        }

        folder = pattern;

        // A display of the user's own still needs the user's cookie for it.
        if (std::getenv ("XAUTHORITY") == nullptr)
            if (const auto* userHome = std::getenv ("HOME"))
                if (const auto cookie = std::filesystem::path (userHome) / ".Xauthority"; std::filesystem::exists (cookie, error))
                    setenv ("XAUTHORITY", cookie.c_str(), 1);

        setenv ("HOME", folder.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (folder / ".local" / "share").c_str(), 1);
        setenv ("XDG_STATE_HOME", (folder / ".local" / "state").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (folder / ".cache").c_str(), 1);
    }

    ~PrivateHome()
    {
        // Not from a forked child whose program did not start: the folder is its parent's.
        if (getpid() != owner)
            return;

        std::error_code error;
        std::filesystem::remove_all (folder, error);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

private:
    const pid_t owner = getpid();
    std::filesystem::path folder;
};

const PrivateHome privateHome;
} // namespace
