# Settings fixed when the program is built. They reach the code through the generated header
# tavel/BuildSettings.h (see src/host).
set(TAVEL_APP_NAME "Orvin Tavel")
set(TAVEL_APP_ID "zuz.azudedudov.ovozudi")
set(TAVEL_TAGLINE "Dazor Uzirarudidad")

set(TAVEL_API_BASE_URL "https://api.orvintavel.in" CACHE STRING
  "Address of the back end the program talks to")
set(TAVEL_OWNER_NAME "Azudedu Softworks" CACHE STRING
  "Owning company named on the splash screen")
set(TAVEL_OWNER_ABBREVIATION "ASW" CACHE STRING
  "Abbreviation of the owning company, shown in brackets")
set(TAVEL_CREDIT_STUDIO "Kalpa Design Studio" CACHE STRING
  "Design studio named on the splash screen's credit line")

# Application updates: where the update manifest is read (https only) and the minisign public key
# (the two-line public-key file as Base64) every downloaded installer must be signed with. Without
# a key no update is ever installed; release builds set the vendor's key here.
set(TAVEL_UPDATE_ENDPOINT "https://updates.orvintavel.in/downloads/updater.json" CACHE STRING
  "Address of the update manifest")
set(TAVEL_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Minisign public key that verifies downloaded installers (Base64 of the public-key file)")
