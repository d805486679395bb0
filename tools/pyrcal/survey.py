#!/usr/bin/python3
"""Equilibrium survey for the curation of PYRCAL.DAT.

Solves the equilibrium composition at assigned temperature and pressure
(Gibbs minimisation by Newton steps on element potentials, all gases ideal,
condensed phases pure) with the NASA Glenn data of thermo.inp, for a set of
propellant, explosive and pyrotechnic formulations over 600-4000 K and
0.1-100 atm, and writes the largest mole fraction that every product species
reaches, with the formulation and state where it does.

The converter reads the result (survey.tsv) to decide which gases are minor
and which species are left out. Needs numpy.

    /usr/bin/python3 survey.py THERMO_INP OUT_TSV [workers]
"""
import math
import multiprocessing as mp
import sys

import numpy as np

TEMPS = [600, 800, 1000, 1250, 1500, 1750, 2000, 2250, 2500, 2750, 3000, 3250, 3500, 3750, 4000]
PRESS = [0.1, 1.0, 10.0, 100.0]
ION_TMIN = 1500  # ions take part from this temperature on
MAX_ELEMENTS = 4  # species with more elements are not kept in the data file

# ---------------------------------------------------------------- NASA data


def parse_thermo(path):
    lines = open(path).read().split('\n')
    i = 0
    while not lines[i].startswith('thermo'):
        i += 1
    i += 2
    species = []
    while not lines[i].startswith('END PRODUCTS'):
        name = lines[i][:18].strip()
        l2 = lines[i + 1]
        nint = int(l2[0:2])
        phase = int(l2[50:52])
        els = {}
        for k in range(5):
            sym = l2[10 + 8 * k:12 + 8 * k].strip()
            n = float(l2[12 + 8 * k:18 + 8 * k])
            if sym and n != 0:
                els[sym] = els.get(sym, 0.0) + n
        ivs = []
        for r in range(nint):
            a = lines[i + 2 + 3 * r]
            b = lines[i + 3 + 3 * r].replace('D', 'E')
            c = lines[i + 4 + 3 * r].replace('D', 'E')
            co = [float(b[16 * k:16 * k + 16]) for k in range(5)] + [float(c[0:16]), float(c[16:32])]
            ivs.append((float(a[0:11]), float(a[11:22]), co, float(c[48:64]), float(c[64:80])))
        if nint == 0:
            i += 3
        else:
            i += 2 + 3 * nint
        if species and species[-1]['name'] == name:
            species[-1]['ivs'] += ivs  # a phase split at a transition: one species
        else:
            species.append(dict(name=name, phase=phase, els=els, ivs=ivs, mw=float(l2[52:65])))
    return species


def g_rt(iv, T):
    a, b1, b2 = iv[2], iv[3], iv[4]
    lt = math.log(T)
    h = (-a[0] / T**2 + a[1] * lt / T + a[2] + a[3] * T / 2 + a[4] * T**2 / 3 + a[5] * T**3 / 4 +
         a[6] * T**4 / 5 + b1 / T)
    s = (-a[0] / T**2 / 2 - a[1] / T + a[2] * lt + a[3] * T + a[4] * T**2 / 2 + a[5] * T**3 / 3 +
         a[6] * T**4 / 4 + b2)
    return h - s


def species_g(sp, T):
    """G/RT at T (1 bar standard state), or None when T is outside the data."""
    for iv in sp['ivs']:
        if iv[0] - 1e-6 <= T <= iv[1] + 1e-6:
            return g_rt(iv, T)
    if sp['phase'] == 0:  # gases: the nearest interval (only 200-298 K is missing for some)
        iv = sp['ivs'][0] if T < sp['ivs'][0][0] else sp['ivs'][-1]
        return g_rt(iv, T)
    return None


# ---------------------------------------------------------------- ingredients

ING = {
    'H2': {'H': 2}, 'O2': {'O': 2}, 'N2': {'N': 2}, 'F2': {'F': 2}, 'CL2': {'CL': 2},
    'RP1': {'C': 1, 'H': 1.95}, 'CH4': {'C': 1, 'H': 4}, 'N2H4': {'N': 2, 'H': 4},
    'MMH': {'C': 1, 'H': 6, 'N': 2}, 'UDMH': {'C': 2, 'H': 8, 'N': 2}, 'N2O4': {'N': 2, 'O': 4},
    'HNO3': {'H': 1, 'N': 1, 'O': 3}, 'H2O2': {'H': 2, 'O': 2}, 'CLF3': {'CL': 1, 'F': 3},
    'CLF5': {'CL': 1, 'F': 5}, 'NF3': {'N': 1, 'F': 3}, 'NH3': {'N': 1, 'H': 3},
    'AP': {'N': 1, 'H': 4, 'CL': 1, 'O': 4}, 'AN': {'N': 2, 'H': 4, 'O': 3},
    'ADN': {'N': 4, 'H': 4, 'O': 4}, 'HMX': {'C': 4, 'H': 8, 'N': 8, 'O': 8},
    'RDX': {'C': 3, 'H': 6, 'N': 6, 'O': 6}, 'TNT': {'C': 7, 'H': 5, 'N': 3, 'O': 6},
    'NC': {'C': 6, 'H': 7.3, 'N': 2.7, 'O': 10.4}, 'NG': {'C': 3, 'H': 5, 'N': 3, 'O': 9},
    'HTPB': {'C': 7.3, 'H': 11, 'O': 0.14}, 'PTFE': {'C': 2, 'F': 4}, 'VITON': {'C': 5, 'H': 3.5, 'F': 6.5},
    'PVC': {'C': 2, 'H': 3, 'CL': 1}, 'GAP': {'C': 3, 'H': 5, 'N': 3, 'O': 1},
    'AL': {'AL': 1}, 'MG': {'MG': 1}, 'B': {'B': 1}, 'BE': {'BE': 1}, 'LI': {'LI': 1},
    'ZR': {'ZR': 1}, 'TI': {'TI': 1}, 'FE': {'FE': 1}, 'SI': {'SI': 1}, 'W': {'W': 1},
    'NI': {'NI': 1}, 'ZN': {'ZN': 1}, 'CU': {'CU': 1}, 'MN': {'MN': 1}, 'CR': {'CR': 1}, 'MO': {'MO': 1},
    'C': {'C': 1}, 'S': {'S': 1}, 'P': {'P': 1},
    'FE2O3': {'FE': 2, 'O': 3}, 'CUO': {'CU': 1, 'O': 1}, 'CR2O3': {'CR': 2, 'O': 3},
    'MNO2': {'MN': 1, 'O': 2}, 'NIO': {'NI': 1, 'O': 1}, 'ZNO': {'ZN': 1, 'O': 1},
    'PBO': {'PB': 1, 'O': 1}, 'PB3O4': {'PB': 3, 'O': 4}, 'MOO3': {'MO': 1, 'O': 3},
    'TIO2': {'TI': 1, 'O': 2}, 'SIO2': {'SI': 1, 'O': 2}, 'WO3': {'W': 1, 'O': 3},
    'KNO3': {'K': 1, 'N': 1, 'O': 3}, 'KCLO4': {'K': 1, 'CL': 1, 'O': 4}, 'KCLO3': {'K': 1, 'CL': 1, 'O': 3},
    'NANO3': {'NA': 1, 'N': 1, 'O': 3}, 'NACL': {'NA': 1, 'CL': 1}, 'NAN3': {'NA': 1, 'N': 3},
    'SRNO3': {'SR': 1, 'N': 2, 'O': 6}, 'BANO3': {'BA': 1, 'N': 2, 'O': 6}, 'CSNO3': {'CS': 1, 'N': 1, 'O': 3},
    'CACO3': {'CA': 1, 'C': 1, 'O': 3}, 'CANO3': {'CA': 1, 'N': 2, 'O': 6}, 'LICLO4': {'LI': 1, 'CL': 1, 'O': 4},
    'PBN6': {'PB': 1, 'N': 6}, 'PBSTY': {'C': 6, 'H': 3, 'N': 3, 'O': 9, 'PB': 1},
    'SF6': {'S': 1, 'F': 6}, 'HE': {'HE': 1}, 'NE': {'NE': 1}, 'AR': {'AR': 1}, 'KR': {'KR': 1},
    'XE': {'XE': 1}, 'BR2': {'BR': 2}, 'I2': {'I': 2}, 'CH2BR2': {'C': 1, 'H': 2, 'BR': 2},
    'KI': {'K': 1, 'I': 1}, 'AGIO3': {'AG': 1, 'I': 1, 'O': 3}, 'NH4I': {'N': 1, 'H': 4, 'I': 1},
    'HEX': {'C': 6, 'CL': 6}, 'MGCO3': {'MG': 1, 'C': 1, 'O': 3}, 'BN': {'B': 1, 'N': 1},
}

# Formulations: label and (ingredient, mass fraction) lists. Several propellant
# families, explosives, pyrotechnics and metal fuels, each in fuel-rich,
# balanced and oxidiser-rich variants where that makes sense.
FORMS = []


def add(label, *variants):
    for k, v in enumerate(variants):
        FORMS.append(('%s/%d' % (label, k + 1), v))


add('LOX-LH2', [('O2', 80), ('H2', 20)], [('O2', 86), ('H2', 14)], [('O2', 89), ('H2', 11)])
add('LOX-RP1', [('O2', 65), ('RP1', 35)], [('O2', 72), ('RP1', 28)], [('O2', 78), ('RP1', 22)])
add('LOX-CH4', [('O2', 70), ('CH4', 30)], [('O2', 78), ('CH4', 22)])
add('NTO-MMH', [('N2O4', 60), ('MMH', 40)], [('N2O4', 68), ('MMH', 32)], [('N2O4', 75), ('MMH', 25)])
add('HNO3-UDMH', [('HNO3', 72), ('UDMH', 28)])
add('H2O2-RP1', [('H2O2', 88), ('RP1', 12)])
add('N2H4', [('N2H4', 100)])
add('LF2-LH2', [('F2', 88), ('H2', 12)], [('F2', 94), ('H2', 6)])
add('CLF5-N2H4', [('CLF5', 70), ('N2H4', 30)])
add('CLF3-N2H4', [('CLF3', 73), ('N2H4', 27)])
add('NF3-N2H4', [('NF3', 62), ('N2H4', 38)])
add('AP-HTPB', [('AP', 80), ('HTPB', 20)], [('AP', 88), ('HTPB', 12)])
add('AP-AL-HTPB', [('AP', 68), ('AL', 18), ('HTPB', 14)], [('AP', 60), ('AL', 25), ('HTPB', 15)],
    [('AP', 75), ('AL', 15), ('HTPB', 10)])
add('AP-AL-HTPB-HMX', [('AP', 50), ('AL', 18), ('HMX', 20), ('HTPB', 12)])
add('AP-AL-FE2O3', [('AP', 69), ('AL', 17), ('HTPB', 12), ('FE2O3', 2)])
add('AP-AL-CUCR', [('AP', 69), ('AL', 17), ('HTPB', 12), ('CUO', 1), ('CR2O3', 1)])
add('AP-AL-ZR', [('AP', 65), ('AL', 10), ('ZR', 10), ('HTPB', 15)])
add('AP-MG-HTPB', [('AP', 65), ('MG', 20), ('HTPB', 15)])
add('AP-B-HTPB', [('AP', 60), ('B', 20), ('HTPB', 20)], [('AP', 35), ('B', 35), ('HTPB', 30)])
add('AP-BE-HTPB', [('AP', 70), ('BE', 13), ('HTPB', 17)])
add('AP-LI-HTPB', [('AP', 62), ('LI', 20), ('HTPB', 18)])
add('AP-PVC', [('AP', 75), ('PVC', 25)])
add('AN-HTPB', [('AN', 85), ('HTPB', 15)], [('AN', 70), ('AL', 15), ('HTPB', 15)])
add('ADN-GAP', [('ADN', 70), ('GAP', 30)])
add('DB', [('NC', 55), ('NG', 45)], [('NC', 50), ('NG', 35), ('AL', 15)])
add('DB-PBO', [('NC', 52), ('NG', 42), ('PBO', 3), ('C', 3)])
add('HMX', [('HMX', 100)], [('HMX', 85), ('HTPB', 15)])
add('RDX-TNT', [('RDX', 60), ('TNT', 40)])
add('TNT', [('TNT', 100)])
add('TNT-AL', [('TNT', 80), ('AL', 20)])
add('AN-FO', [('AN', 94), ('RP1', 6)])
add('PETN-like', [('NG', 100)])
add('BLACKPOWDER', [('KNO3', 75), ('C', 15), ('S', 10)])
add('KNO3-SUGAR', [('KNO3', 65), ('C', 15), ('HTPB', 20)])
add('B-KNO3', [('B', 24), ('KNO3', 71), ('HTPB', 5)])
add('MTV', [('MG', 55), ('PTFE', 40), ('VITON', 5)], [('MG', 40), ('PTFE', 55), ('VITON', 5)])
add('MG-NANO3', [('MG', 50), ('NANO3', 42), ('HTPB', 8)])
add('MG-SRNO3-PVC', [('MG', 30), ('SRNO3', 50), ('PVC', 12), ('HTPB', 8)])
add('MG-BANO3-PVC', [('MG', 30), ('BANO3', 52), ('PVC', 10), ('HTPB', 8)])
add('MG-KCLO4-CSNO3', [('MG', 30), ('KCLO4', 20), ('CSNO3', 40), ('HTPB', 10)])
add('CANO3-MG', [('CANO3', 50), ('MG', 35), ('HTPB', 15)])
add('THERMITE-FE', [('AL', 25), ('FE2O3', 75)], [('AL', 35), ('FE2O3', 65)])
add('THERMITE-CU', [('AL', 18), ('CUO', 82)])
add('THERMITE-MO', [('AL', 36), ('MOO3', 64)])
add('THERMITE-W', [('AL', 30), ('WO3', 70)])
add('THERMITE-NI', [('AL', 20), ('NIO', 80)])
add('THERMITE-CR', [('AL', 26), ('CR2O3', 74)])
add('THERMITE-MN', [('AL', 30), ('MNO2', 70)])
add('THERMITE-SI', [('AL', 35), ('SIO2', 65)])
add('THERMITE-PB', [('SI', 12), ('PB3O4', 88)])
add('TI-KCLO4', [('TI', 33), ('KCLO4', 67)])
add('ZR-KCLO4', [('ZR', 50), ('KCLO4', 50)])
add('ZR-FE2O3', [('ZR', 45), ('FE2O3', 55)])
add('B-TI', [('B', 31), ('TI', 69)], [('B', 20), ('TI', 40), ('AP', 40)])
add('ZN-S', [('ZN', 67), ('S', 33)])
add('ZN-HEX', [('ZN', 35), ('HEX', 45), ('ZNO', 20)])
add('RED-P', [('P', 50), ('KNO3', 35), ('HTPB', 15)], [('P', 30), ('KCLO3', 60), ('C', 10)])
add('SI-KNO3', [('SI', 30), ('KNO3', 60), ('C', 10)])
add('CR-MN-DELAY', [('CR', 30), ('MN', 20), ('KCLO4', 40), ('BANO3', 10)])
add('W-KCLO4', [('W', 50), ('KCLO4', 40), ('NIO', 5), ('HTPB', 5)])
add('CU-AP', [('AP', 70), ('CU', 10), ('HTPB', 20)])
add('NI-AL', [('NI', 68), ('AL', 32)], [('NI', 40), ('AL', 20), ('AP', 40)])
add('LICLO4', [('LICLO4', 80), ('HTPB', 20)])
add('LI-SF6', [('LI', 25), ('SF6', 75)])
add('AL-SF6', [('AL', 20), ('SF6', 80)])
add('NAN3', [('NAN3', 62), ('KNO3', 30), ('SIO2', 8)])
add('PB-PRIMER', [('PBN6', 40), ('PBSTY', 40), ('BANO3', 20)])
add('CACO3-AP', [('AP', 70), ('AL', 10), ('HTPB', 15), ('CACO3', 5)])
add('TIO2-AP', [('AP', 70), ('HTPB', 25), ('TIO2', 5)])
add('ZNO-AN', [('AN', 80), ('HTPB', 15), ('ZNO', 5)])
add('AP-AL-SIO2', [('AP', 68), ('AL', 17), ('HTPB', 13), ('SIO2', 2)])
add('MGCO3', [('AP', 60), ('MG', 15), ('HTPB', 15), ('MGCO3', 10)])
add('BN-AP', [('AP', 70), ('BN', 10), ('HTPB', 20)])
add('HALON', [('CH2BR2', 30), ('H2', 10), ('O2', 60)], [('AP', 70), ('AL', 15), ('HTPB', 10), ('CH2BR2', 5)])
add('IODINE', [('I2', 40), ('AL', 30), ('KNO3', 30)], [('AP', 60), ('AL', 15), ('HTPB', 10), ('NH4I', 15)])
add('AGIO3', [('AGIO3', 60), ('AL', 40)])
add('NOBLE', [('H2', 5), ('O2', 40), ('HE', 55)], [('H2', 5), ('O2', 40), ('AR', 55)],
    [('H2', 5), ('O2', 40), ('NE', 55)], [('H2', 5), ('O2', 40), ('KR', 55)], [('H2', 5), ('O2', 40), ('XE', 55)])
add('KCLO3-C', [('KCLO3', 70), ('C', 20), ('S', 10)])
add('NACL-AP', [('AP', 65), ('AL', 15), ('HTPB', 15), ('NACL', 5)])
add('BE-N2O4', [('BE', 20), ('N2O4', 50), ('N2H4', 30)])
add('LI-F2', [('LI', 27), ('F2', 73)])
add('H2-F2-LI', [('LI', 20), ('F2', 60), ('H2', 20)])
add('AL-O2', [('AL', 50), ('O2', 50)])
add('MG-H2O', [('MG', 50), ('H2O2', 50)])
add('B-F', [('B', 15), ('CLF3', 65), ('N2H4', 20)])
add('AL-AP-CL', [('AL', 30), ('AP', 70)])
add('SI-F', [('SI', 25), ('PTFE', 75)])
add('TI-C', [('TI', 80), ('C', 20)])
add('ZR-C', [('ZR', 88), ('C', 12)])
add('FE-S', [('FE', 64), ('S', 36)])
add('MO-S', [('MO', 60), ('S', 40)])
add('MN-O2', [('MN', 60), ('O2', 40)])

# ---------------------------------------------------------------- solver


class Problem:
    def __init__(self, species, elements, ions):
        self.el = list(elements) + (['E'] if ions else [])
        sel = []
        for sp in species:
            if len(sp['els']) > MAX_ELEMENTS:
                continue
            charged = 'E' in sp['els']
            if charged and not ions:
                continue
            if not all(s in self.el for s in sp['els']):
                continue
            sel.append(sp)
        self.gas = [s for s in sel if s['phase'] == 0]
        self.cond = [s for s in sel if s['phase'] != 0]
        ne = len(self.el)
        self.Ag = np.zeros((ne, len(self.gas)))
        for j, s in enumerate(self.gas):
            for e, n in s['els'].items():
                # NASA writes the electron as E with -charge
                self.Ag[self.el.index(e), j] = n
        self.Ac = np.zeros((ne, len(self.cond)))
        for j, s in enumerate(self.cond):
            for e, n in s['els'].items():
                self.Ac[self.el.index(e), j] = n

    def solve(self, b0, T, P):
        ne, ng = self.Ag.shape
        g = np.array([species_g(s, T) for s in self.gas])
        gc = [species_g(s, T) for s in self.cond]
        avail = [k for k, v in enumerate(gc) if v is not None]
        lnP = math.log(P / 1.01325)  # atm to bar
        ln_nj = np.full(ng, math.log(0.1 / ng))
        ln_n = math.log(0.1)
        active = []
        nc = {}
        for outer in range(40):  # noqa: inner runs of at most 40 Newton steps
            ok = False
            for it in range(300):
                nj = np.exp(ln_nj)
                n = math.exp(ln_n)
                mu = g + ln_nj - ln_n + lnP
                A = self.Ag
                m = ne + 1 + len(active)
                M = np.zeros((m, m))
                r = np.zeros(m)
                AN = A * nj
                M[:ne, :ne] = AN @ A.T
                bk = A @ nj
                for ci, c in enumerate(active):
                    M[:ne, ne + 1 + ci] = self.Ac[:, c]
                    M[ne + 1 + ci, :ne] = self.Ac[:, c]
                    bk = bk + self.Ac[:, c] * nc[c]
                    r[ne + 1 + ci] = gc[c]
                M[:ne, ne] = A @ nj
                M[ne, :ne] = A @ nj
                M[ne, ne] = nj.sum() - n
                r[:ne] = b0 - bk + AN @ mu
                r[ne] = n - nj.sum() + (nj * mu).sum()
                try:
                    x = np.linalg.solve(M, r)
                except np.linalg.LinAlgError:
                    x = np.linalg.lstsq(M, r, rcond=None)[0]
                pi = x[:ne]
                dln_n = x[ne]
                dln_nj = -mu + A.T @ pi + dln_n
                lnx = ln_nj - ln_n
                big = (lnx > -18.420681) & (dln_nj > 0)
                den = max(5 * abs(dln_n), np.max(np.abs(dln_nj[big])) if big.any() else 0.0)
                lam1 = 2.0 / den if den > 2.0 else 1.0
                small = (lnx <= -18.420681) & (dln_nj >= 0)
                lam2 = 1.0
                if small.any():
                    q = np.abs((-lnx[small] - 9.2103404) / (dln_nj[small] - dln_n + 1e-300))
                    lam2 = min(1.0, q.min())
                lam = min(1.0, lam1, lam2)
                ln_nj = np.maximum(ln_nj + lam * dln_nj, ln_n - 300.0)
                ln_n = ln_n + lam * dln_n
                neg = False
                for ci, c in enumerate(active):
                    nc[c] += lam * x[ne + 1 + ci]
                    if nc[c] <= 0:
                        neg = True
                if neg:
                    c = min(active, key=lambda k: nc[k])
                    active.remove(c)
                    nc.pop(c)
                    continue
                tot = nj.sum()
                ncond = sum(nc.values())
                conv_c = all(abs(x[ne + 1 + ci]) < 1e-8 * (1 + nc[c]) for ci, c in enumerate(active))
                conv = (np.sum(nj * np.abs(dln_nj)) / tot < 1e-7 and abs(dln_n) < 1e-7 and conv_c)
                # the condensed phases alone take up the elements: the gas vanishes
                if conv_c and active and tot < 1e-9 * ncond:
                    conv = True
                if conv and it > 2:
                    ok = True
                    break
                if it % 40 == 39:
                    break  # slow: the gas alone cannot carry the elements; try a condensed phase
            if not ok and outer == 39:
                return None
            # condensed candidates: g_c - sum a pi < 0 lowers the free energy
            best, bestd = None, -1e-6
            for c in avail:
                if c in active:
                    continue
                d = gc[c] - self.Ac[:, c] @ pi
                if d < bestd:
                    best, bestd = c, d
            if best is None:
                if ok:
                    break
                continue
            # the same substance in another phase leaves the solution
            active.append(best)
            nc[best] = 1e-3 * sum(b0) / max(1.0, self.Ac[:, best].sum())
        else:
            return None
        nj = np.exp(ln_nj)
        n = nj.sum() + sum(nc[c] for c in active)  # mole fractions of all products
        res = {}
        for j, s in enumerate(self.gas):
            res[s['name']] = nj[j] / n
        for c in active:
            res[self.cond[c]['name']] = nc[c] / n
        return res


def element_moles(form):
    """Gram-atoms per 100 g."""
    aw = WEIGHTS
    b = {}
    tot = sum(w for _, w in form)
    for ing, w in form:
        f = ING[ing]
        mw = sum(n * aw[e] for e, n in f.items())
        for e, n in f.items():
            b[e] = b.get(e, 0.0) + (w / tot * 100.0) / mw * n
    return b


def run_form(args):
    label, form, species = args
    b = element_moles(form)
    els = sorted(b)
    out = {}
    fails = 0
    for ions in (False, True):
        prob = Problem(species, els, ions)
        b0 = np.array([b[e] for e in els] + ([0.0] if ions else []))
        for T in TEMPS:
            if ions and T < ION_TMIN:
                continue
            for P in PRESS:
                res = prob.solve(b0, float(T), P)
                if res is None:
                    fails += 1
                    continue
                for name, x in res.items():
                    if name not in out or x > out[name][0]:
                        out[name] = (x, label, T, P)
    return label, out, fails


def main():
    global WEIGHTS
    species = parse_thermo(sys.argv[1])
    WEIGHTS = {}
    mono = {}
    for s in species:
        if s['phase'] == 0 and len(s['els']) == 1:
            (e, n), = s['els'].items()
            if n == 1 and e not in mono:
                mono[e] = s
    for e, sp in mono.items():
        WEIGHTS[e] = sp['mw']  # atomic weights: the monatomic gases' molecular weights
    workers = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    best = {}
    fails = {}
    with mp.Pool(workers, initializer=_init, initargs=(WEIGHTS,)) as pool:
        for label, out, nf in pool.imap_unordered(run_form, [(l, f, species) for l, f in FORMS]):
            fails[label] = nf
            for name, v in out.items():
                if name not in best or v[0] > best[name][0]:
                    best[name] = v
            print('%-20s %4d species seen, %d points failed' % (label, len(out), nf), file=sys.stderr)
    with open(sys.argv[2], 'w') as f:
        f.write('# largest mole fraction of each product species over the equilibrium survey\n')
        f.write('# %d formulations, T = %s K, P = %s atm (ions from %d K)\n' %
                (len(FORMS), ','.join(map(str, TEMPS)), ','.join(map(str, PRESS)), ION_TMIN))
        f.write('# failed points: %d\n' % sum(fails.values()))
        for s in species:
            if s['name'] in best:
                x, label, T, P = best[s['name']]
                f.write('%s\t%.3e\t%s\t%d\t%g\n' % (s['name'], x, label, T, P))


def _init(w):
    global WEIGHTS
    WEIGHTS = w


if __name__ == '__main__':
    main()
