/*
 * Draws a set of procedural pictures, packs them into PNG atlases and writes them under outDir
 * with a JSON registry of texts, colours, prices and regions. Build() drives it: the Build*
 * methods fill shared dictionaries and the list of atlases, then WriteCatalog() turns that state
 * into files. Entries refer to one another by string id: a skin names its regions, a region names
 * its texture, a wear item names its text and colour. The ids are stored as plain strings and not
 * resolved while building, so both ends have to be spelled alike. WriteBuiltins() stands apart and
 * paints small atlases at hand-picked positions, using none of the collected state.
 */
#include "CatalogBuilder.h"

#include "Artwork.h"

#include <openssl/evp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace zq::tools {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {
constexpr int PAD = 4;  // regions are sampled one pixel beyond their edges; keep neighbours apart

// Clamps each channel to 0..1 before scaling, so an overbright colour cannot spill into a third
// hex digit: 1.3 gives "ff", 0.5 gives 127.5, rounded to "80". Alpha is dropped.
std::string HexOf(const Rgba& c) {
    auto b = [](float v) { return static_cast<unsigned>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

// Builds the JSON entry shared by eyes, mouths, hats and glasses. An empty description or prime
// and a null cause become JSON null, so a reader can tell "none" from a real id. An empty region
// list gives an empty base array, which is how an item that draws nothing is expressed.
ojson Wear(const std::string& description, bool guest, bool nonbuyable, const char* cause, int price, int priceBefore,
           const std::string& prime, const std::vector<std::string>& regions) {
    ojson base = ojson::array();
    // Each layer is an object with a "region" key, unlike skins, whose base is a plain array of
    // region ids.
    for (const auto& r : regions) base.push_back({{"region", r}});
    return {{"description", description.empty() ? ojson(nullptr) : ojson(description)},
            {"guest", guest},
            {"nonbuyable", nonbuyable},
            {"nonbuyableCause", cause ? ojson(cause) : ojson(nullptr)},
            {"price", price},
            {"priceBefore", priceBefore},
            {"prime", prime.empty() ? ojson(nullptr) : ojson(prime)},
            {"base", base}};
}
}  // namespace

CatalogBuilder::CatalogBuilder(fs::path out) : outDir(std::move(out)) {}

// Atlases are held through unique_ptr, so the returned reference stays valid when the vector grows
// for a later atlas.
CatalogBuilder::Atlas& CatalogBuilder::NewAtlas(const std::string& id, int w, int h) {
    atlases.push_back(std::make_unique<Atlas>(Atlas{id, Canvas(w, h)}));
    return *atlases.back();
}

// Reserves a w x h rectangle by filling rows left to right and records it under regionId; the
// caller then paints at the returned corner. The px, py, pw and ph values are only stored with the
// region and play no part in the packing. A region must satisfy w + PAD <= canvas width, because
// the wrap below starts a new row without testing the width again.
CatalogBuilder::Placed CatalogBuilder::AddRegion(Atlas& a, const std::string& regionId, int w, int h, float px, float py,
                                                 int pw, int ph) {
    // Starts a new row when the region would cross the right edge. In a 1024-pixel atlas a
    // 64-pixel region takes 68, so fifteen end at 1020 and the sixteenth wraps.
    if (a.cursorX + w + PAD > a.canvas.Width()) {
        a.cursorX = 0;
        a.cursorY += a.rowHeight;
        a.rowHeight = 0;
    }
    // The gap goes to the left of and above each region, so the first one in an atlas sits at (4,
    // 4) rather than on the border.
    int x = a.cursorX + PAD, y = a.cursorY + PAD;
    // Asks for a free gap below the region too. WriteCatalog() relies on this when it crops to the
    // used rows plus PAD, which therefore never exceeds the canvas height.
    if (y + h + PAD > a.canvas.Height()) throw std::runtime_error("atlas " + a.id + " is full at region " + regionId);
    a.cursorX += w + PAD;
    // The tallest region sets the row's height. In the wear atlas the first row mixes 80-pixel
    // eyes, 52-pixel mouths and 72-pixel hats, so the next row starts 84 pixels lower.
    a.rowHeight = std::max(a.rowHeight, h + PAD);
    // Region ids share one namespace across all atlases. Without this check the assignment below
    // would silently replace the earlier rectangle, and entries naming it would show the wrong
    // picture.
    if (regionDict.contains(regionId)) throw std::runtime_error("duplicate region " + regionId);
    regionDict[regionId] = {{"texture", a.id}, {"x", x}, {"y", y}, {"w", w}, {"h", h},
                            {"px", px}, {"py", py}, {"pw", pw}, {"ph", ph}};
    return {x, y};
}

// Returns the id so that a call can stand directly where a "prime" value is needed. Unlike
// regions, a repeated id is accepted and the last colour wins; both crowns register "hat_gold"
// this way, with the same value.
std::string CatalogBuilder::AddColor(const std::string& id, const Rgba& c) {
    colorDict[id] = HexOf(c);
    return id;
}

// The arguments are positional and all strings, so a swapped pair compiles and puts a text under
// the wrong language. The order is en, fr, de, ru, es, uk.
ojson CatalogBuilder::Lang(const std::string& en, const std::string& fr, const std::string& de, const std::string& ru,
                           const std::string& es, const std::string& uk) const {
    return {{"en", en}, {"fr", fr}, {"de", de}, {"ru", ru}, {"es", es}, {"uk", uk}};
}

// Fills textDict, whose keys the skins, wear items, locks and teams use as their description,
// cause or title. The shared taglines come first because the wear names below are composed from
// them.
void CatalogBuilder::BuildTexts() {
    textDict["skin.desc.classic"] = Lang("A timeless colour for every worm.", "Une couleur intemporelle pour chaque ver.",
                                         "Eine zeitlose Farbe für jeden Wurm.", "Вечный цвет для любого червя.",
                                         "Un color clásico para cada gusano.", "Вічний колір для кожного хробака.");
    textDict["skin.desc.stripes"] = Lang("Bold bands from head to tail.", "Des bandes franches de la tête à la queue.",
                                         "Kräftige Streifen von Kopf bis Schwanz.", "Яркие полосы от головы до хвоста.",
                                         "Franjas atrevidas de la cabeza a la cola.", "Яскраві смуги від голови до хвоста.");
    textDict["skin.desc.spots"] = Lang("Spotted and proud of it.", "Tacheté et fier de l'être.", "Gepunktet und stolz darauf.",
                                       "Пятнистый и гордый этим.", "Con manchas y orgulloso.", "Плямистий і пишається цим.");
    textDict["skin.desc.neon"] = Lang("Glows in the dark arena.", "Brille dans l'arène obscure.", "Leuchtet in der dunklen Arena.",
                                      "Светится на тёмной арене.", "Brilla en la arena oscura.", "Світиться на темній арені.");
    textDict["skin.desc.legend"] = Lang("Worn only by legends.", "Porté seulement par les légendes.", "Nur von Legenden getragen.",
                                        "Носят только легенды.", "Solo lo llevan las leyendas.", "Носять лише легенди.");
    textDict["skin.group.desc"] = Lang("Pick a look and hit the arena.", "Choisis un style et entre dans l'arène.",
                                       "Wähle einen Look und ab in die Arena.", "Выбери облик и выходи на арену.",
                                       "Elige un estilo y sal a la arena.", "Обери вигляд і виходь на арену.");
    textDict["wear.desc.eyes"] = Lang("See them coming.", "Vois-les arriver.", "Sieh sie kommen.", "Видь их издалека.",
                                      "Velos venir.", "Бач їх здалеку.");
    textDict["wear.desc.mouth"] = Lang("Say it with a smile.", "Dis-le avec le sourire.", "Sag es mit einem Lächeln.",
                                       "Скажи это с улыбкой.", "Dilo con una sonrisa.", "Скажи це з усмішкою.");
    textDict["wear.desc.hat"] = Lang("Top it off.", "La touche finale.", "Das i-Tüpfelchen.", "Последний штрих.",
                                     "El toque final.", "Останній штрих.");
    textDict["wear.desc.glasses"] = Lang("Cool under pressure.", "Cool sous pression.", "Cool unter Druck.",
                                         "Хладнокровие под давлением.", "Frío bajo presión.", "Холоднокровність під тиском.");
    // Each wear shape's own text: its name, then the kind's tagline (the store shows no other name).
    const std::array<const char*, 6> langs{"en", "fr", "de", "ru", "es", "uk"};
    auto named = [&](const std::string& id, const std::string& tagline, ojson name) {
        ojson text = ojson::object();
        for (const char* l : langs) text[l] = name[l].get<std::string>() + " \u2014 " + textDict[tagline][l].get<std::string>();
        textDict[id] = std::move(text);
    };
    named("wear.eyes.0", "wear.desc.eyes",
          Lang("Bright eyes", "Yeux vifs", "Wache Augen", "Ясные глаза", "Ojos vivos", "Ясні очі"));
    named("wear.eyes.1", "wear.desc.eyes",
          Lang("Sleepy eyes", "Yeux endormis", "Müde Augen", "Сонные глаза", "Ojos somnolientos", "Сонні очі"));
    named("wear.eyes.2", "wear.desc.eyes",
          Lang("Fierce eyes", "Regard féroce", "Grimmiger Blick", "Суровый взгляд", "Mirada feroz", "Суворий погляд"));
    named("wear.mouth.0", "wear.desc.mouth", Lang("Smile", "Sourire", "Lächeln", "Улыбка", "Sonrisa", "Усмішка"));
    named("wear.mouth.1", "wear.desc.mouth",
          Lang("Cheeky tongue", "Langue tirée", "Freche Zunge", "Дерзкий язык", "Lengua traviesa", "Зухвалий язик"));
    named("wear.mouth.2", "wear.desc.mouth",
          Lang("Cat mouth", "Bouche de chat", "Katzenmaul", "Кошачья мордочка", "Boca de gato", "Котяча мордочка"));
    named("wear.mouth.3", "wear.desc.mouth",
          Lang("Big grin", "Grand sourire", "Breites Grinsen", "Широкая ухмылка", "Gran sonrisa", "Широка посмішка"));
    named("wear.hat.0", "wear.desc.hat", Lang("Cap", "Casquette", "Kappe", "Кепка", "Gorra", "Кепка"));
    named("wear.hat.1", "wear.desc.hat", Lang("Crown", "Couronne", "Krone", "Корона", "Corona", "Корона"));
    named("wear.hat.2", "wear.desc.hat",
          Lang("Party hat", "Chapeau de fête", "Partyhut", "Праздничный колпак", "Gorro de fiesta", "Святковий ковпак"));
    named("wear.hat.3", "wear.desc.hat", Lang("Top hat", "Haut-de-forme", "Zylinder", "Цилиндр", "Sombrero de copa", "Циліндр"));
    named("wear.hat.4", "wear.desc.hat", Lang("Flower", "Fleur", "Blume", "Цветок", "Flor", "Квітка"));
    named("wear.glasses.0", "wear.desc.glasses",
          Lang("Round glasses", "Lunettes rondes", "Runde Brille", "Круглые очки", "Gafas redondas", "Круглі окуляри"));
    named("wear.glasses.1", "wear.desc.glasses",
          Lang("Square glasses", "Lunettes carrées", "Eckige Brille", "Квадратные очки", "Gafas cuadradas", "Квадратні окуляри"));
    named("wear.glasses.2", "wear.desc.glasses",
          Lang("Star glasses", "Lunettes étoiles", "Sternbrille", "Очки-звёзды", "Gafas de estrella", "Окуляри-зірки"));
    textDict["lock.signin"] = Lang("Sign in to unlock", "Connecte-toi pour débloquer", "Melde dich an zum Freischalten",
                                   "Войдите, чтобы открыть", "Inicia sesión para desbloquear", "Увійдіть, щоб відкрити");
    textDict["lock.event"] = Lang("Winter event reward", "Récompense de l'événement d'hiver", "Belohnung des Winter-Events",
                                  "Награда зимнего события", "Premio del evento de invierno", "Нагорода зимової події");
    textDict["lock.top10"] = Lang("For the weekly top 10", "Pour le top 10 de la semaine", "Für die Top 10 der Woche",
                                  "Для топ-10 недели", "Para el top 10 semanal", "Для топ-10 тижня");
    textDict["team.1.title"] = Lang("Red team", "Équipe rouge", "Team Rot", "Красные", "Equipo rojo", "Червоні");
    textDict["team.2.title"] = Lang("Blue team", "Équipe bleue", "Team Blau", "Синие", "Equipo azul", "Сині");
    // Holds a single entry under "x" instead of the six language keys, so code that walks the
    // texts cannot expect "en" to be present everywhere.
    textDict["neutral.sign"] = ojson{{"x", "Zq"}};
}

// Paints the skin pictures into one atlas and collects the skins, their shop groups and the
// fallback skin. For each skin it registers the regions first, then lists their ids in the order
// they follow along the body; a short list stands for a repeating sequence.
void CatalogBuilder::BuildSkins() {
    Atlas& atlas = NewAtlas("skins", 1024, 1024);
    ojson skins = ojson::array();
    ojson groups = ojson::array();
    // Ids follow the order of the addSkin calls and equal the index in the skins array: classic
    // 0-7, stripes 8-13, spots 14-19, neon 20-25, legends 26-29. Inserting a skin in the middle
    // renumbers all later ones, so anything that has stored an id would then point at another
    // skin.
    int nextId = 0;

    // Registers one base and one glow region per distinct picture; a skin's sequence repeats them.
    auto baseRegion = [&](const std::string& id, const SkinStyle& st) {
        Placed p = AddRegion(atlas, id, 64, 64);
        Artwork::SkinBase(atlas.canvas, p.x, p.y, 64, st);
        return id;
    };
    auto glowRegion = [&](const std::string& id, const Rgba& c, float strength = 0.9f) {
        Placed p = AddRegion(atlas, id, 32, 32);
        Artwork::Glow(atlas.canvas, p.x, p.y, 32, c, strength);
        return id;
    };
    // The defaults describe a skin that costs nothing, is not locked and is not open to guests;
    // each family below sets only what differs. The cause is a text key held as a bare pointer,
    // which works because the callers pass string literals or null.
    struct SkinSpec {
        std::vector<std::string> base, glow;
        std::string prime, description;
        bool guest = false, nonbuyable = false;
        const char* cause = nullptr;
        int price = 0, priceBefore = 0;
    };
    // Appends the skin and returns its id, which the caller collects for its group. A skin that is
    // added but left out of every list would exist in the catalogue without belonging to a group.
    auto addSkin = [&](const SkinSpec& s) {
        int id = nextId++;
        skins.push_back({{"id", id},
                         {"description", s.description},
                         {"guest", s.guest},
                         {"nonbuyable", s.nonbuyable},
                         {"nonbuyableCause", s.cause ? ojson(s.cause) : ojson(nullptr)},
                         {"price", s.price},
                         {"priceBefore", s.priceBefore},
                         {"prime", s.prime},
                         {"base", s.base},
                         {"glow", s.glow}});
        return id;
    };
    // All groups share one description key; the name is stored inline as a language object, not as
    // a key into textDict.
    auto group = [&](const std::string& id, ojson name, const std::vector<int>& list) {
        groups.push_back({{"id", id}, {"name", std::move(name)}, {"description", "skin.group.desc"}, {"list", list}});
    };

    // Classic: one solid colour each, free for guests.
    const std::array<std::uint32_t, 8> classic{0xFF5A5A, 0xFF9F2E, 0xFFD93B, 0x6EDB4F, 0x2EC4B6, 0x3A8DFF, 0x9B5CFF, 0xFF6FC8};
    std::vector<int> list;
    for (std::size_t i = 0; i < classic.size(); ++i) {
        Rgba c = Hex(classic[i]);
        std::string n = "skin_classic_" + std::to_string(i);
        SkinSpec s;
        s.base = {baseRegion(n + "_base", {SkinPattern::SOLID, c, c})};
        s.glow = {glowRegion(n + "_glow", c)};
        s.prime = AddColor(n, c);
        s.description = "skin.desc.classic";
        s.guest = true;
        list.push_back(addSkin(s));
    }
    group("classic", Lang("Classic", "Classiques", "Klassisch", "Классика", "Clásicos", "Класика"), list);

    // Stripes: two solid pictures in a repeating sequence make bands along the body.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 6> stripes{
        {{0xFFCE3A, 0x2B2B36}, {0xFF4F64, 0xFFF1E0}, {0x35D0FF, 0x1F3BA8}, {0x8BE04E, 0x1D6B3A}, {0xFF8A3D, 0x7A2E9B}, {0xF5F5F5, 0xE2304B}}};
    // The list is reused from the previous family and was copied into its group, so it must be
    // emptied here or these skins would join the earlier ones.
    list.clear();
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        Rgba a = Hex(stripes[i].first), b = Hex(stripes[i].second);
        std::string n = "skin_stripes_" + std::to_string(i);
        std::string ra = baseRegion(n + "_a", {SkinPattern::SOLID, a, a});
        std::string rb = baseRegion(n + "_b", {SkinPattern::SOLID, b, b});
        SkinSpec s;
        // Repeating an id costs no atlas space: six body entries, three of each colour, use just
        // two pictures.
        s.base = {ra, ra, ra, rb, rb, rb};
        s.glow = {glowRegion(n + "_glow", a)};
        s.prime = AddColor(n, a);
        s.description = "skin.desc.stripes";
        // From the third skin on the price grows with the index: i = 2 gives 200 and i = 5 gives
        // 350.
        s.price = i < 2 ? 0 : static_cast<int>(100 + 50 * i);  // the first two are free once signed in
        list.push_back(addSkin(s));
    }
    group("stripes", Lang("Stripes", "Rayures", "Streifen", "Полоски", "Rayas", "Смужки"), list);

    // Spots: the spot pattern shifted between two pictures so that it flows along the body.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 6> spots{
        {{0xFFB547, 0x6B3A1F}, {0xFFFFFF, 0x222222}, {0x7EE8FA, 0x1E6FD9}, {0xF7A1C4, 0xC2185B}, {0xB4F06E, 0x3C7D23}, {0xC9A0FF, 0x4B1FA3}}};
    list.clear();
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Rgba a = Hex(spots[i].first), b = Hex(spots[i].second);
        std::string n = "skin_spots_" + std::to_string(i);
        SkinSpec s;
        // Both pictures use the same colours and differ only in phase, 0 and 0.5.
        s.base = {baseRegion(n + "_a", {SkinPattern::SPOTS, a, b, 0.0f}), baseRegion(n + "_b", {SkinPattern::SPOTS, a, b, 0.5f})};
        s.glow = {glowRegion(n + "_glow", b)};
        s.prime = AddColor(n, a);
        s.description = "skin.desc.spots";
        // Runs from 250 to 500 in steps of 50, and the struck price is twice that, so the first
        // skin shows 250 against 500.
        s.price = static_cast<int>(250 + 50 * i);
        s.priceBefore = s.price * 2;  // on sale
        list.push_back(addSkin(s));
    }
    group("spots", Lang("Spots", "Taches", "Punkte", "Пятна", "Manchas", "Плями"), list);

    // Neon: ringed bodies with a repeating three-colour glow.
    const std::array<std::array<std::uint32_t, 3>, 6> neon{{{0x00F0FF, 0xFF00E5, 0x1A1A40},
                                                           {0x39FF14, 0xFFF200, 0x102010},
                                                           {0xFF3131, 0xFF9E00, 0x2A0A0A},
                                                           {0xB026FF, 0x00E1FF, 0x140A2A},
                                                           {0xFF00A8, 0x00FFA3, 0x1E0A1E},
                                                           {0xFFFFFF, 0x00B3FF, 0x0A1424}}};
    list.clear();
    for (std::size_t i = 0; i < neon.size(); ++i) {
        Rgba a = Hex(neon[i][0]), b = Hex(neon[i][1]), d = Hex(neon[i][2]);
        std::string n = "skin_neon_" + std::to_string(i);
        SkinSpec s;
        // The dark third colour is the body's primary and the first neon colour its secondary, so
        // the rings match the first glow.
        s.base = {baseRegion(n + "_base", {SkinPattern::RINGS, d, a, 0.0f})};
        std::string ga = glowRegion(n + "_glow_a", a, 1.0f), gb = glowRegion(n + "_glow_b", b, 1.0f);
        // Two glow pictures arranged as a, a, b, b, a, b, a six-step sequence over a single body
        // picture.
        s.glow = {ga, ga, gb, gb, ga, gb};
        s.prime = AddColor(n, a);
        s.description = "skin.desc.neon";
        s.price = static_cast<int>(600 + 150 * i);
        list.push_back(addSkin(s));
    }
    group("neon", Lang("Neon", "Néon", "Neon", "Неон", "Neón", "Неон"), list);

    // Legends: locked ones and expensive ones.
    struct Legend { SkinPattern pattern; std::uint32_t a, b; const char* cause; int price; };
    // A non-null cause marks a locked legend. Such a row has price 0, while the rows without a
    // cause carry a real price.
    const std::array<Legend, 4> legends{{{SkinPattern::STAR, 0xFFD700, 0x8B4513, "lock.event", 0},
                                         {SkinPattern::SPLIT, 0x111111, 0xFF2D55, "lock.top10", 0},
                                         {SkinPattern::STAR, 0x7DF9FF, 0x3D1A78, nullptr, 2500},
                                         {SkinPattern::SPLIT, 0xFFF4E0, 0xFF7A00, nullptr, 4000}}};
    list.clear();
    for (std::size_t i = 0; i < legends.size(); ++i) {
        const Legend& l = legends[i];
        Rgba a = Hex(l.a), b = Hex(l.b);
        std::string n = "skin_legend_" + std::to_string(i);
        SkinSpec s;
        // Three pictures, about a third of a phase apart, step the pattern forward from one body
        // region to the next.
        s.base = {baseRegion(n + "_a", {l.pattern, a, b, 0.0f}), baseRegion(n + "_b", {l.pattern, a, b, 0.33f}),
                  baseRegion(n + "_c", {l.pattern, a, b, 0.66f})};
        s.glow = {glowRegion(n + "_glow", a, 1.0f)};
        s.prime = AddColor(n, a);
        s.description = "skin.desc.legend";
        // Derived from the cause, so a locked legend always comes with the text that explains the
        // lock.
        s.nonbuyable = l.cause != nullptr;
        s.cause = l.cause;
        s.price = l.price;
        list.push_back(addSkin(s));
    }
    group("legend", Lang("Legends", "Légendes", "Legenden", "Легенды", "Leyendas", "Легенди"), list);

    // Fallback skin, and the team glows (team worms keep their body and wear the team glow,
    // so these must share the skins texture).
    Rgba grey = Hex(0x9AA0A6);
    // Kept out of the skins array and the groups. Its id of -1 cannot collide with the ids from
    // nextId, which start at 0, and it is marked nonbuyable so that it is not offered for sale.
    ojson unknown = {{"id", -1},
                     {"description", nullptr},
                     {"guest", true},
                     {"nonbuyable", true},
                     {"nonbuyableCause", nullptr},
                     {"price", 0},
                     {"priceBefore", 0},
                     {"prime", AddColor("skin_unknown", grey)},
                     {"base", {baseRegion("skin_unknown_base", {SkinPattern::SOLID, grey, grey})}},
                     {"glow", {glowRegion("skin_unknown_glow", grey)}}};
    // The returned ids are not needed here: BuildTeams() refers to these two regions by the same
    // literal names. The two colours are repeated in BuildPortions() and BuildTeams(), so a change
    // of team colour has to be made in all three.
    glowRegion("team_1_glow", Hex(0xFF4B3E), 1.0f);
    glowRegion("team_2_glow", Hex(0x3FA0FF), 1.0f);

    registry["skinGroupArrayDict"] = groups;
    registry["skinUnknown"] = unknown;
    registry["skinArrayDict"] = skins;
}

// Builds eyes, mouths, hats and glasses in one atlas, each with a dictionary by id, an array of
// variant groups and an "Unknown" entry. A group lists the ids that share a shape and differ in
// colour. Ids are computed from shape and colour, so adding a colour to a kind shifts the ids of
// its later shapes.
void CatalogBuilder::BuildWear() {
    constexpr int HAT_SIZE = 72;
    constexpr float HAT_CENTRE_X = 24.0f;
    Atlas& atlas = NewAtlas("wear", 1024, 512);
    const ojson none = nullptr;

    // Eyes: three shapes in three iris colours; each shape is a variant group.
    const std::array<std::uint32_t, 3> irises{0x3B7DD8, 0x3FAE49, 0x9C5B2E};
    ojson eyes = ojson::object(), eyesVariants = ojson::array();
    for (int kind = 0; kind < 3; ++kind) {
        ojson group = ojson::array();
        for (int v = 0; v < 3; ++v) {
            // Shape first, then colour: kind 2 with colour 1 is id 7, and the groups come out as
            // [0,1,2], [3,4,5], [6,7,8].
            int id = kind * 3 + v;
            std::string r = "eyes_" + std::to_string(id);
            // The size of 42 x 80 is the area packed in the atlas; the last four arguments are
            // kept as the region's placement in a 128 x 128 frame. The size is repeated in the
            // Artwork call below and has to match, or the painting box and the recorded rectangle
            // would differ.
            Placed p = AddRegion(atlas, r, 42, 80, 75, 64, 128, 128);
            Rgba iris = Hex(irises[static_cast<std::size_t>(v)]);
            Artwork::Eyes(atlas.canvas, p.x, p.y, 42, 80, kind, iris);
            // Covers the whole first shape, ids 0 to 2, which is also free. The others cost 80 +
            // 40 * id, from 200 for id 3 to 400 for id 8.
            bool guest = id < 3;
            eyes[std::to_string(id)] = Wear("wear.eyes." + std::to_string(kind), guest, false, nullptr, guest ? 0 : 80 + 40 * id,
                                            0, AddColor("eyes_" + std::to_string(id), iris), {r});
            group.push_back(id);
        }
        eyesVariants.push_back(group);
    }
    // Reuses the picture of eyes 0, so the fallback needs no region of its own.
    registry["eyesUnknown"] = Wear("", true, true, nullptr, 0, 0, "", {"eyes_0"});
    registry["eyesDict"] = eyes;
    registry["eyesVariantArray"] = eyesVariants;

    // Mouths: four shapes in two tones.
    const std::array<std::uint32_t, 2> lips{0x5A1E1E, 0x7A2A5A};
    ojson mouths = ojson::object(), mouthVariants = ojson::array();
    for (int kind = 0; kind < 4; ++kind) {
        ojson group = ojson::array();
        for (int v = 0; v < 2; ++v) {
            int id = kind * 2 + v;
            std::string r = "mouth_" + std::to_string(id);
            Placed p = AddRegion(atlas, r, 24, 52, 108, 64, 128, 128);
            Rgba c = Hex(lips[static_cast<std::size_t>(v)]);
            // The listed tones are doubled in brightness for the picture, and the same doubled
            // colour is registered as prime below so that the two agree.
            Artwork::Mouth(atlas.canvas, p.x, p.y, 24, 52, kind, Scale(c, 2.0f));
            bool guest = id < 2;
            // Ids 0 and 1 are free for guests; the rest cost 60 + 30 * id, so id 2 is 120. Id 7,
            // the second tone of the last shape, is locked behind the event and still carries its
            // computed price of 270.
            mouths[std::to_string(id)] =
                Wear("wear.mouth." + std::to_string(kind), guest, id == 7, id == 7 ? "lock.event" : nullptr,
                     guest ? 0 : 60 + 30 * id, 0, AddColor("mouth_" + std::to_string(id), Scale(c, 2.0f)), {r});
            group.push_back(id);
        }
        mouthVariants.push_back(group);
    }
    registry["mouthUnknown"] = Wear("", true, true, nullptr, 0, 0, "", {"mouth_0"});
    registry["mouthDict"] = mouths;
    registry["mouthVariantArray"] = mouthVariants;

    // Hats: 0 is "no hat" (no layers); then five shapes in two colours.
    const std::array<std::uint32_t, 2> hatColors{0xE53935, 0x1E88E5};
    ojson hats = ojson::object(), hatVariants = ojson::array();
    // "No hat" is a real, selectable item open to guests, not a missing entry. It has no layers,
    // description or colour.
    hats["0"] = Wear("", true, false, nullptr, 0, 0, "", {});
    // Gives the empty choice a variant group of its own, so group 0 is [0] and the shape of kind k
    // sits in group k + 1.
    hatVariants.push_back(ojson::array({0}));
    for (int kind = 0; kind < 5; ++kind) {
        ojson group = ojson::array();
        for (int v = 0; v < 2; ++v) {
            // Starts at 1 because 0 is taken by the empty choice: kind 0 gets ids 1 and 2, kind 4
            // gets 9 and 10.
            int id = 1 + kind * 2 + v;
            std::string r = "hat_" + std::to_string(id);
            // On the back of the head: the hat's front edge stops short of the eyes (which sit
            // from about 57 of the 128-pixel frame forward), so it never covers them.
            Placed p = AddRegion(atlas, r, HAT_SIZE, HAT_SIZE, HAT_CENTRE_X, 64, 128, 128);
            Rgba c = Hex(hatColors[static_cast<std::size_t>(v)]);
            Artwork::Hat(atlas.canvas, p.x, p.y, HAT_SIZE, kind, c);
            // Locks a single hat, id 4, the second colour of the crown; the first crown, id 3,
            // stays buyable.
            bool locked = kind == 1 && v == 1;
            // Prices run from 225 for id 1 to 900 for id 10. Kind 2 also gets an earlier, higher
            // price: id 5 costs 525 against 1150 before. Both crowns use gold as prime, while
            // their pictures are still painted with the hat colour c.
            hats[std::to_string(id)] =
                Wear("wear.hat." + std::to_string(kind), false, locked, locked ? "lock.top10" : nullptr, 150 + 75 * id,
                     kind == 2 ? 400 + 150 * id : 0, kind == 1 ? AddColor("hat_gold", Hex(0xFFD54F)) : AddColor(r, c), {r});
            group.push_back(id);
        }
        hatVariants.push_back(group);
    }
    // With no layers, an unrecognised hat draws nothing, whereas the eyes and mouth fallbacks show
    // their first picture.
    registry["hatUnknown"] = Wear("", true, true, nullptr, 0, 0, "", {});
    registry["hatDict"] = hats;
    registry["hatVariantArray"] = hatVariants;

    // Glasses: 0 is none; then round, square and star frames in two colours.
    const std::array<std::uint32_t, 2> frames{0x222222, 0xFF4FA3};
    ojson glasses = ojson::object(), glassesVariants = ojson::array();
    glasses["0"] = Wear("", true, false, nullptr, 0, 0, "", {});
    glassesVariants.push_back(ojson::array({0}));
    for (int kind = 0; kind < 3; ++kind) {
        ojson group = ojson::array();
        for (int v = 0; v < 2; ++v) {
            // The same numbering as for hats, with id 0 reserved for wearing none. The three
            // shapes take ids 1 to 6.
            int id = 1 + kind * 2 + v;
            std::string r = "glasses_" + std::to_string(id);
            Placed p = AddRegion(atlas, r, 40, 90, 80, 64, 128, 128);
            Rgba c = Hex(frames[static_cast<std::size_t>(v)]);
            Artwork::Glasses(atlas.canvas, p.x, p.y, 40, 90, kind, c);
            // Only id 1 is open to guests and free; the others cost 120 * id, from 240 to 720.
            glasses[std::to_string(id)] = Wear("wear.glasses." + std::to_string(kind), id == 1, false, nullptr,
                                               id == 1 ? 0 : 120 * id, 0, AddColor(r, c), {r});
            group.push_back(id);
        }
        glassesVariants.push_back(group);
    }
    registry["glassesUnknown"] = Wear("", true, true, nullptr, 0, 0, "", {});
    registry["glassesDict"] = glasses;
    registry["glassesVariantArray"] = glassesVariants;
    (void)none;
}

// Fills one atlas with food and power-up pictures and maps each portion code to a base and a glow
// region. Codes 0 to 79 are food and 80 to 86 are power-ups. The last row holds the unknown pair
// and the team glows along with power-ups.
void CatalogBuilder::BuildPortions() {
    Atlas& atlas = NewAtlas("food", 1024, 512);
    ojson portions = ojson::object();
    for (int k = 0; k < 80; ++k) {
        // Steps the hue by the golden ratio's fraction, which keeps neighbouring codes far apart
        // and spreads the set evenly round the colour circle: codes 0 to 3 get about 0, 0.618,
        // 0.236 and 0.854.
        float hue = std::fmod(static_cast<float>(k) * 0.61803399f, 1.0f);
        // Saturation cycles through 0.55, 0.70 and 0.85 with k % 3, adding variety between foods
        // whose hues come out close.
        Rgba c = Hsv(hue, 0.55f + 0.3f * static_cast<float>(k % 3) / 2.0f, 1.0f);
        std::string b = "food_" + std::to_string(k) + "_base", g = "food_" + std::to_string(k) + "_glow";
        Placed pb = AddRegion(atlas, b, 32, 32);
        Artwork::Food(atlas.canvas, pb.x, pb.y, 32, c);
        Placed pg = AddRegion(atlas, g, 32, 32);
        Artwork::Glow(atlas.canvas, pg.x, pg.y, 32, c, 0.8f);
        portions[std::to_string(k)] = {{"base", b}, {"glow", g}};
    }
    for (int t = 0; t < 7; ++t) {
        // Power-up codes continue right after the food, so 80 has to equal the bound of the loop
        // above. A larger food count would make these entries overwrite food codes in portions.
        int code = 80 + t;
        std::string b = "powerup_" + std::to_string(t) + "_base", g = "powerup_" + std::to_string(t) + "_glow";
        Placed pb = AddRegion(atlas, b, 64, 64);
        Artwork::PowerUp(atlas.canvas, pb.x, pb.y, 64, t);
        Placed pg = AddRegion(atlas, g, 64, 64);
        // The glow takes its colour from the ability type t, the same index that selects the
        // picture and, in BuildAbilities(), the icon.
        Artwork::Glow(atlas.canvas, pg.x, pg.y, 64, Artwork::AbilityColor(t), 1.0f);
        portions[std::to_string(code)] = {{"base", b}, {"glow", g}};
    }
    Placed ub = AddRegion(atlas, "food_unknown_base", 32, 32);
    Artwork::Food(atlas.canvas, ub.x, ub.y, 32, Hex(0xCCCCCC));
    Placed ug = AddRegion(atlas, "food_unknown_glow", 32, 32);
    Artwork::Glow(atlas.canvas, ug.x, ug.y, 32, Hex(0xCCCCCC), 0.6f);
    // Team food glows live with the other food glows (one texture draws all of them).
    Placed t1 = AddRegion(atlas, "team_1_food_glow", 32, 32);
    Artwork::Glow(atlas.canvas, t1.x, t1.y, 32, Hex(0xFF4B3E), 1.0f);
    Placed t2 = AddRegion(atlas, "team_2_food_glow", 32, 32);
    Artwork::Glow(atlas.canvas, t2.x, t2.y, 32, Hex(0x3FA0FF), 1.0f);
    // A portion's base and glow are single region ids, not sequences as for skins.
    registry["portionUnknown"] = {{"base", "food_unknown_base"}, {"glow", "food_unknown_glow"}};
    registry["portionDict"] = portions;
}

// Packs seven icons and a fallback into a small atlas. Seven 64-pixel icons end at 476 of the 512
// pixels, so the fallback wraps to a second row.
void CatalogBuilder::BuildAbilities() {
    Atlas& atlas = NewAtlas("abilities", 512, 160);
    ojson abilities = ojson::object();
    for (int t = 0; t < 7; ++t) {
        std::string r = "ability_" + std::to_string(t);
        Placed p = AddRegion(atlas, r, 64, 64);
        Artwork::AbilityIcon(atlas.canvas, p.x, p.y, 64, t);
        abilities[std::to_string(t)] = {{"base", r}};
    }
    Placed u = AddRegion(atlas, "ability_unknown", 64, 64);
    Artwork::Unknown(atlas.canvas, u.x, u.y, 64);
    registry["abilityUnknown"] = {{"base", "ability_unknown"}};
    registry["abilityDict"] = abilities;
}

// Draws nothing: it links the team titles from BuildTexts() with the glow regions registered by
// BuildSkins() and BuildPortions().
void CatalogBuilder::BuildTeams() {
    ojson teams = ojson::object();
    teams["1"] = {{"title", "team.1.title"},
                  {"skin", {{"prime", AddColor("team_1", Hex(0xFF4B3E))}, {"glow", {"team_1_glow"}}}},
                  {"portion", {{"glow", "team_1_food_glow"}}}};
    teams["2"] = {{"title", "team.2.title"},
                  {"skin", {{"prime", AddColor("team_2", Hex(0x3FA0FF))}, {"glow", {"team_2_glow"}}}},
                  {"portion", {{"glow", "team_2_food_glow"}}}};
    registry["teamDict"] = teams;
}

// Writes to a temporary file beside the target and then renames it, so that a reader finds either
// the old file or the new one under the final name, not a partly written one.
void CatalogBuilder::WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    fs::path tmp = path;
    // Appends to the file name itself, giving for example registry.json.tmp in the same directory,
    // so the rename stays within one file system.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // Must come after the block above: leaving it destroys the stream, which flushes and closes
    // the file before it gets its final name.
    fs::rename(tmp, path);
}

// Returns 64 lowercase hex digits for the 32-byte digest.
std::string CatalogBuilder::Sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    std::string hex;
    char buf[3];
    for (unsigned int i = 0; i < len; ++i) {
        // Two digits per byte keep leading zeros, so 0x0a is "0a" and the length stays fixed; the
        // buffer holds these two and the terminator.
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        hex += buf;
    }
    return hex;
}

// Encodes the atlases, names each file by its content and writes the registry that lists them. It
// reads everything the Build* methods collected, so it has to run after them. The registry is
// written after all the textures it names, and the revision file last.
void CatalogBuilder::WriteCatalog() {
    fs::path assets = outDir / "catalog" / "dynamic" / "assets";
    fs::path textures = assets / "textures";
    // Drop textures of earlier builds so that the served folder holds exactly this catalogue.
    if (fs::exists(textures)) {
        // Looks at this directory alone: subfolders and their contents are left in place.
        for (const auto& e : fs::directory_iterator(textures))
            if (e.is_regular_file()) fs::remove(e.path());
    }
    ojson textureDict = ojson::object();
    for (const auto& a : atlases) {
        // Only the rows that hold regions are shipped.
        int used = a->cursorY + a->rowHeight + PAD;
        std::vector<std::uint8_t> png = a->canvas.Cropped(used).EncodePng();
        // Hashes the encoded file rather than the pixels, so the sha256 and fileSize entries
        // describe exactly the bytes on disk.
        std::string sha = Sha256Hex(png);
        // The digest in the name makes a changed picture a new URL, so client caches never go stale.
        std::string name = a->id + "-" + sha.substr(0, 12) + ".png";
        WriteFile(textures / name, png);
        // The path starts below outDir/catalog, so that folder is the root it is resolved against.
        textureDict[a->id] = {{"relativePath", "/dynamic/assets/textures/" + name},
                              {"fileSize", png.size()},
                              {"sha256", sha}};
    }
    ojson doc;
    doc["revision"] = REVISION;
    doc["textureDict"] = textureDict;
    doc["colorDict"] = colorDict;
    doc["textDict"] = textDict;
    doc["regionDict"] = regionDict;
    // A section reaches the file only if it is named here, so a new registry key must be added to
    // this list as well. at() throws when a listed section was never filled, which stops the write
    // instead of producing an incomplete registry.
    for (const char* key : {"teamDict", "eyesUnknown", "eyesDict", "eyesVariantArray", "mouthUnknown", "mouthDict",
                            "mouthVariantArray", "hatUnknown", "hatDict", "hatVariantArray", "glassesUnknown",
                            "glassesDict", "glassesVariantArray", "skinGroupArrayDict", "skinUnknown", "skinArrayDict",
                            "portionUnknown", "portionDict", "abilityUnknown", "abilityDict"}) {
        doc[key] = registry.at(key);
    }
    // Indents by one space per level. dump() throws on strings that are not valid UTF-8, so the
    // translated texts above must be compiled as UTF-8.
    std::string text = doc.dump(1);
    WriteFile(assets / "registry.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    // The same number as doc["revision"], stored alone so that a client can compare it without
    // fetching the whole registry.
    std::string rev = std::to_string(REVISION);
    WriteFile(assets / "revision.json", std::vector<std::uint8_t>(rev.begin(), rev.end()));
}

// Paints three PNG files with fixed names, outside the catalogue folder. Their region positions
// are not written to any registry, so code that cuts pictures from them has to use the same
// numbers; moving a box here means changing them there too.
void CatalogBuilder::WriteBuiltins() {
    fs::path builtin = outDir / "builtin";
    {
        // Boxes are kept four pixels apart by hand: the aura on the left ends at x = 42, the bands
        // span 46 to 129 with rows 0-23 and 27-50, and the last aura starts at 133.
        Canvas c(256, 128);
        Artwork::MagnetAura(c, 0, 0, 42, 116);
        Artwork::VelocityAura(c, 133, 0, 86, 76);
        Artwork::FlexBand(c, 46, 0, 83, 23, true);
        Artwork::FlexBand(c, 46, 27, 83, 23, false);
        WriteFile(builtin / "wear_ability_atlas.png", c.EncodePng());
    }
    {
        // The eyes fill x 0 to 42, the mouth 46 to 66 and the glow 70 to 102 along the top. The
        // 64-pixel body starts at y = 52, four below the mouth's end at 48. The mouth is 20 x 48
        // here, not 24 x 52 as in the wear atlas.
        Canvas c(128, 128);
        Artwork::Eyes(c, 0, 0, 42, 80, 0, Hex(0x3B7DD8));
        Artwork::Mouth(c, 46, 0, 20, 48, 0, Hex(0xB03A3A));
        Artwork::Glow(c, 70, 0, 32, Hex(0xFFFFFF), 0.8f);
        Artwork::SkinBase(c, 46, 52, 64, {SkinPattern::SOLID, Hex(0xF2F2F2), Hex(0xF2F2F2)});
        WriteFile(builtin / "default_regions_atlas.png", c.EncodePng());
    }
    {
        Canvas c(128, 128);
        Artwork::GuestAvatar(c, 128);
        WriteFile(builtin / "guest_avatar.png", c.EncodePng());
    }
}

// Meant to run once per builder: a second call would register the same region ids again, and
// AddRegion() throws on duplicates. The collecting steps must all precede WriteCatalog(), and
// their order also decides the order in which entries are inserted.
void CatalogBuilder::Build() {
    BuildTexts();
    BuildSkins();
    BuildWear();
    BuildPortions();
    BuildAbilities();
    BuildTeams();
    WriteCatalog();
    WriteBuiltins();
}

}  // namespace zq::tools
