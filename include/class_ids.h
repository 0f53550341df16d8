// Class ids, ProgIDs and interface ids shared by the deliverables.
#pragma once

#include "platform/com/guid.h"

// Catalogue server.
inline constexpr CLSID CLSID_RekkaDatabase =
    vantrel::com::GuidLiteral("{FC5A53D0-4C0E-11D3-8BDA-0080ADB8683C}");
inline constexpr CLSID CLSID_RekkaProtocol =
    vantrel::com::GuidLiteral("{82D6F09F-4AC2-11D3-8BD9-0080ADB8683C}");
inline constexpr char kProgIdRekkaDatabase[] = "Rekka.Database";
inline constexpr char kProgIdRekkaProtocol[] = "Rekka.PluggableProtocolHandler";

inline constexpr IID IID_ICatalogue =
    vantrel::com::GuidLiteral("{483AF850-4C0D-11D3-8BDA-0080ADB8683C}");
inline constexpr IID IID_ICatalogueRecord =
    vantrel::com::GuidLiteral("{483AF851-4C0D-11D3-8BDA-0080ADB8683C}");
inline constexpr IID IID_ICatalogueRecordFields =
    vantrel::com::GuidLiteral("{F1860194-3275-45A6-A143-13A3B6BA1EE4}");
inline constexpr IID IID_ICatalogueChanges =
    vantrel::com::GuidLiteral("{FAB21F1E-4A2E-4F42-B8B8-258484208BFC}");
