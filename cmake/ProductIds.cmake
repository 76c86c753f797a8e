# Identities that Windows keeps across versions: the MSI's UpgradeCode (the
# same for the x64 and the x86 package, so that either upgrades the other)
# and the key under ...\CurrentVersion\Uninstall that the NSIS installer
# writes. The installer and the MSI look for each other by these.
set(BRENVALE_MSI_UPGRADE_CODE "{579751D6-B24A-48A1-A080-F5FC0E8A4C7A}")
set(BRENVALE_UNINSTALL_KEY "Brenvale")
