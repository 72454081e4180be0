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
