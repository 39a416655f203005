#pragma once
// The identifiers of the course records module's application-server components. They are
// written into the session by every load and returned by the module's identity calls; as
// NUL-terminated UTF-16 arrays they live as long as the library and can be handed out as
// constant pointers.
namespace serveridentity {

// Remote data module reached over DCOM.
inline constexpr char16_t kServerGuid[] = u"{E76B3068-CECC-436D-80E2-3AD119522A51}";
inline constexpr char16_t kServerName[] = u"KBiZelcu.KBiZelcuDmr";
// Local server component used by every other protocol.
inline constexpr char16_t kServerGuidNet[] = u"{B483B83E-F108-4F94-BB9A-0B6EDBE34E3D}";
inline constexpr char16_t kServerNameNet[] = u"KBiZelcuBD.KBiZelcu";
inline constexpr char16_t kPublicKeyToken[] = u"b85f0e4297c61d3b";

} // namespace serveridentity
