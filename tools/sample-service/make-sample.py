#!/usr/bin/env python3
"""Writes the sample catalogue served by the sample catalogue service (sample-catalogue.json).

The output is fixed (seeded): run it again after changing this script and commit both.
    tools/sample-service/make-sample.py > tools/sample-service/sample-catalogue.json
"""
import json
import random
import sys

rng = random.Random(20241118)

# Articles by family: (code, name, price). Codes as a supplier writes them: text codes, codes
# with leading zeros and plain integer codes.
ARTICLES = {
    "Fixations": [
        ("VIS-INOX-4X40", "Vis inox A2 tête fraisée 4×40", 0.12),
        ("VIS-INOX-5X60", "Vis inox A2 tête fraisée 5×60", 0.18),
        ("VIS-BOIS-6X80", "Vis à bois tête hexagonale 6×80", 0.21),
        ("CHEV-NYL-8", "Cheville nylon Ø 8 mm", 0.09),
        ("CHEV-NYL-10", "Cheville nylon Ø 10 mm", 0.11),
        ("CHEV-CHIM-M10", "Cheville chimique M10 (cartouche 300 ml)", 14.90),
        ("TIGE-M10-1M", "Tige filetée M10 zinguée, 1 m", 2.35),
        ("ECROU-M10", "Écrou hexagonal M10 zingué", 0.06),
        ("RONDELLE-M10", "Rondelle plate M10 large", 0.04),
        ("0042", "Équerre de fixation 90×90 renforcée", 1.85),
        ("0107", "Patte à scellement l'« universelle » 200 mm", 1.20),
        ("31250", "Boulon tête ronde collet carré M8×60", 0.32),
    ],
    "Plomberie": [
        ("TUBE-PER-16", "Tube PER gainé Ø 16, couronne 50 m", 48.00),
        ("RACC-LAIT-16", "Raccord laiton à sertir Ø 16", 3.90),
        ("COUDE-PVC-100", "Coude PVC 87°30 Ø 100", 2.10),
        ("COLLE-PVC-250", "Colle PVC gel, pot 250 ml", 7.45),
        ("ROB-ARRET-1/2", "Robinet d'arrêt 1/2\" quart de tour", 9.80),
        ("JOINT-FIBRE-15", "Joint fibre 15×21 (sachet de 10)", 1.60),
        ("SIPHON-40", "Siphon de lavabo Ø 40 à culot démontable", 6.70),
        ("FLEX-INOX-500", "Flexible inox tressé 500 mm F/F 1/2\"", 5.25),
        ("0063", "Collier Atlas simple Ø 16", 0.38),
        ("48810", "Manchette de raccordement WC « souple »", 11.90),
    ],
    "Électricité": [
        ("CABLE-RO2V-3G2.5", "Câble R2V 3G2,5 mm² (au mètre)", 1.95),
        ("CABLE-RO2V-3G1.5", "Câble R2V 3G1,5 mm² (au mètre)", 1.35),
        ("GAINE-ICTA-20", "Gaine ICTA Ø 20, couronne 25 m", 17.50),
        ("BOITE-ENC-67", "Boîte d'encastrement Ø 67 prof. 40", 0.85),
        ("PRISE-2P+T", "Prise 2P+T 16 A blanche", 4.60),
        ("INTER-VV", "Interrupteur va-et-vient blanc", 4.20),
        ("DISJ-16A", "Disjoncteur phase/neutre 16 A courbe C", 9.90),
        ("DISJ-20A", "Disjoncteur phase/neutre 20 A courbe C", 10.40),
        ("BORNE-WAGO-3", "Borne de connexion automatique 3 entrées", 0.42),
        ("0009", "Domino 12 plots 6 mm²", 1.10),
        ("77001", "Tableau électrique 2 rangées « prêt à câbler »", 64.00),
    ],
    "Étanchéité": [
        ("MEMB-EPDM-1.2", "Membrane EPDM 1,2 mm (au m²)", 12.80),
        ("COLLE-EPDM-5L", "Colle contact EPDM, bidon 5 L", 42.00),
        ("MASTIC-MS-290", "Mastic MS polymère blanc 290 ml", 8.90),
        ("MASTIC-SIL-310", "Silicone sanitaire translucide 310 ml", 5.60),
        ("BANDE-BUTYL-10", "Bande butyle alu 100 mm, rouleau 10 m", 15.30),
        ("PRIMAIRE-1L", "Primaire d'accrochage bitumineux 1 L", 11.20),
        ("NATTE-ETAN-5", "Natte d'étanchéité sous carrelage, 5 m²", 39.00),
        ("0210", "Angle préformé d'étanchéité intérieur", 3.40),
    ],
    "Menuiserie": [
        ("TASSEAU-27X40", "Tasseau sapin raboté 27×40, 2,40 m", 3.10),
        ("CONTREPL-18", "Contreplaqué peuplier 18 mm, 250×122", 46.50),
        ("CHARN-INV-35", "Charnière invisible Ø 35 à clipser", 2.45),
        ("COUL-TIROIR-450", "Coulisse de tiroir à billes 450 mm (paire)", 12.60),
        ("POIGNEE-ALU-128", "Poignée aluminium entraxe 128 mm", 3.75),
        ("COLLE-VIN-750", "Colle vinylique D3, flacon 750 g", 9.20),
        ("PLINTHE-CHENE-70", "Plinthe chêne massif 70 mm, 2,20 m", 8.40),
        ("0501", "Cale de montage d'huisserie (lot de 20)", 4.90),
        ("9120", "Seuil de porte en chêne « bord arrondi » 83 cm", 18.70),
    ],
    "Quincaillerie": [
        ("SERR-3PTS", "Serrure 3 points à relevage", 89.00),
        ("CYL-30X30", "Cylindre européen 30×30, 3 clés", 14.50),
        ("PAUMELLE-110", "Paumelle acier 110 mm à visser", 2.80),
        ("VERROU-80", "Verrou à bouton 80 mm laiton", 6.30),
        ("BUTOIR-SOL", "Butoir de porte au sol, caoutchouc", 2.15),
        ("CROCHET-S", "Crochet en S galvanisé (lot de 5)", 1.95),
        ("0077", "Cadenas laiton 40 mm l'« anse longue »", 9.60),
        ("2222", "Entrebâilleur de porte chromé", 7.80),
    ],
    "Isolation": [
        ("LDV-100", "Laine de verre 100 mm R=2,50, rouleau 8 m²", 38.00),
        ("LDR-120", "Laine de roche 120 mm R=3,15, panneau", 11.40),
        ("PSE-60", "Panneau polystyrène expansé 60 mm", 6.90),
        ("PARE-VAP-40", "Pare-vapeur polyéthylène, 40 m²", 29.00),
        ("ADH-PV-25", "Adhésif pour pare-vapeur, 25 m", 8.10),
        ("SUSP-ISOL", "Suspente d'isolation pour fourrure", 0.55),
        ("FOURR-F47", "Fourrure F47, 3 m", 3.20),
        ("MOUSSE-PU-750", "Mousse polyuréthane expansive 750 ml", 7.90),
        ("0800", "Cheville isolant à frapper 90 mm", 0.26),
    ],
    "Outillage": [
        ("FORET-BET-8", "Foret béton Ø 8 × 120", 2.40),
        ("FORET-BET-10", "Foret béton Ø 10 × 160", 3.10),
        ("EMBOUT-PZ2", "Embout de vissage PZ2 25 mm (lot de 10)", 4.50),
        ("DISQUE-125", "Disque à tronçonner métal Ø 125", 1.70),
        ("PISTOLET-MAST", "Pistolet à mastic squelette", 6.40),
        ("CUTTER-18", "Cutter lame sécable 18 mm", 3.30),
        ("METRE-5M", "Mètre ruban 5 m « magnétique »", 8.90),
        ("NIVEAU-60", "Niveau à bulle aluminium 60 cm", 14.20),
        ("0001", "Crayon de charpentier (boîte de 12)", 5.40),
    ],
}

# Kit names by family; {n} is the kit's size or variant.
KIT_NAMES = {
    "Fixations": ["Kit fixation façade ventilée {n}", "Kit de scellement chimique {n}", "Kit d'ancrage charpente {n}",
                  "Kit fixation « rail de bardage » {n}", "Kit visserie inox terrasse {n}"],
    "Plomberie": ["Kit raccordement lavabo {n}", "Kit d'alimentation PER {n}", "Kit évacuation WC {n}",
                  "Kit dépannage \"urgence fuite\" {n}", "Kit nourrice sanitaire {n}"],
    "Électricité": ["Kit circuit prises {n}", "Kit éclairage va-et-vient {n}", "Kit tableau d'abonné {n}",
                    "Kit rénovation \"pièce d'eau\" {n}", "Kit gaine et boîtes {n}"],
    "Étanchéité": ["Kit toiture terrasse EPDM {n}", "Kit étanchéité sous carrelage {n}", "Kit joints de menuiserie {n}",
                   "Kit douche à l'italienne {n}"],
    "Menuiserie": ["Kit pose de plinthes {n}", "Kit caisson de rangement {n}", "Kit habillage d'huisserie {n}",
                   "Kit tiroir « coulissant » {n}"],
    "Quincaillerie": ["Kit porte d'entrée {n}", "Kit porte intérieure {n}", "Kit sécurité cave {n}",
                      "Kit rangement d'atelier {n}"],
    "Isolation": ["Kit isolation combles {n}", "Kit doublage de mur {n}", "Kit isolation de rampants {n}",
                  "Kit calfeutrement \"fenêtres\" {n}"],
    "Outillage": ["Kit perçage béton {n}", "Kit poseur {n}", "Kit de traçage {n}", "Kit découpe métal {n}"],
}

SIZES = ["S", "M", "L", "XL", "pro", "chantier", "2 pièces", "3 pièces", "intérieur", "extérieur"]


def product(article):
    code, name, price = article
    return {"code": code, "name": name, "price": price, "resource_uri": f"/api/v1/products/{code}/"}


def main():
    families = list(ARTICLES)
    kits = []
    used_codes = set()
    number = 0
    for family in families:
        own = ARTICLES[family]
        others = [a for f in families if f != family for a in ARTICLES[f]]
        for template in KIT_NAMES[family]:
            for size in rng.sample(SIZES, 8):
                number += 1
                code = f"K{family[:3].upper()}-{number:04d}"
                lines = rng.sample(own, rng.randint(2, min(7, len(own))))
                lines += rng.sample(others, rng.randint(0, 3))
                products = [{"product": product(a), "qty": rng.choice([1, 1, 2, 2, 4, 5, 10, 20, 25, 50])}
                            for a in lines]
                price = round(sum(a[2] * p["qty"] for a, p in zip(lines, products)) * rng.uniform(0.82, 0.95), 2)
                kits.append({"id": number, "code": code, "name": template.format(n=size), "price": price,
                             "is_new": rng.random() < 0.12, "family": family, "products": products,
                             "resource_uri": f"/api/v1/kits/{number}/"})
                used_codes.add(code)
    rng.shuffle(kits)

    # Codes that must keep their text: leading zeros and plain integers.
    for kit, code in zip(kits[:6], ["007", "0420", "15", "1203", "98000", "2"]):
        kit["code"] = code
    # A kit that the service gives without a family, one with a null family, one priced 0,
    # one with a cable length in metres.
    del kits[6]["family"]
    kits[7]["family"] = None
    kits[8]["price"] = 0
    kits[8]["name"] = "Kit d'échantillons offert (gratuit)"
    kits[9]["products"][0]["qty"] = 2.5

    imports = [
        {"id": 14, "created_at": "2024-11-18T09:42:17.482913+01:00", "filename": "catalogue-2024-11.xlsx",
         "kits": len(kits)},
        {"id": 13, "created_at": "2024-10-02T16:05:44.120559", "filename": "catalogue-2024-10.xlsx",
         "kits": len(kits) - 12},
        {"id": 12, "created_at": "2024-08-27T08:15:03.004", "filename": "catalogue-2024-08.xlsx",
         "kits": len(kits) - 31},
        {"id": 11, "created_at": "2024-06-11T11:30:00", "filename": "catalogue-2024-06 (corrigé).xlsx",
         "kits": len(kits) - 40},
    ]
    json.dump({"kits": kits, "kitimports": imports}, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


main()
