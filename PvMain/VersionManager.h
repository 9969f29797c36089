#pragma once
// The product's name and version texts. The launcher, the main frame and the
// update client all take them from here, so what the About box shows and what
// the update server is told cannot differ.
#include <string>
#include <utility>

class CVersionManager {
public:
    CVersionManager() = default;
    // Another product or version; the update tests use it for other fixed versions.
    CVersionManager(std::string pureName, std::string menuName, std::string fixedVersion,
                    std::string buildVersion, std::string liveUpdateName)
        : m_pureName(std::move(pureName)), m_menuName(std::move(menuName)),
          m_fixedVersion(std::move(fixedVersion)), m_buildVersion(std::move(buildVersion)),
          m_liveUpdateName(std::move(liveUpdateName))
    {
    }
    virtual ~CVersionManager() = default;
    CVersionManager(const CVersionManager&) = default;
    CVersionManager& operator=(const CVersionManager&) = default;

    std::string GetPureName() const { return m_pureName; }
    std::string GetFixedVersion() const { return m_fixedVersion; }
    std::string GetBuildVersion() const { return m_buildVersion; }
    std::string GetLiveUpdateName() const { return m_liveUpdateName; }

    // "Velmora Quillon Tarvell 1.0 1.0EH1": the name, a blank, version and build.
    std::string GetFullVersionName() const { return m_pureName + " " + m_fixedVersion + m_buildVersion; }

    // The version code the update server compares: the fixed version without
    // its first ".", its second character an "X", then the build ("1.0" and
    // "EH1" give 1XEH1).
    std::string GetLiveVersion() const
    {
        std::string version = m_fixedVersion;
        if (const auto dot = version.find('.'); dot != std::string::npos)
            version.erase(dot, 1);
        if (version.size() >= 2)
            version[1] = 'X';
        return version + m_buildVersion;
    }

private:
    std::string m_pureName = "Velmora Quillon Tarvell 1.0";
    std::string m_menuName = "Tarvell"; // the module's name in menus; no getter returns it
    std::string m_fixedVersion = "1.0";
    std::string m_buildVersion = "EH1";
    std::string m_liveUpdateName = "TRV10";
};
