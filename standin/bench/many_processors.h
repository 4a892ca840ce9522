// A generated machine of many processors under a root folder: /proc/cpuinfo
// in x86's or ARM's layout and, where asked, the kernel's topology files,
// numbered as x86 kernels number them (the first thread of every core,
// then the second ones). The lists bear the names kernels since 5.3 give
// them, which the stand-in reads first; such a kernel also keeps the older
// names, which it then never opens, so they are left out. Or, where asked,
// only the older names, as kernels before 5.3 have them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace standin::bench {

// All three counts must be at least 1. With a zero among them there are no processors, and the end
// of the range written to the online file, total - 1, wraps round to the largest unsigned value.
struct Machine {
    const char* what;
    unsigned packages;
    unsigned cores;    // per package
    unsigned threads;  // per core
    bool arm = false;
    // When false, only /proc/cpuinfo is written, and the fields after this one have no effect.
    bool topology = true;
    // When false, smt/active is left out altogether, which differs from a file that says "0".
    bool smtFile = true;  // smt/active, "0" where one thread per core
    bool olderNames = false;  // core_siblings_list and thread_siblings_list alone

    unsigned processors() const { return packages * cores * threads; }
};

// The folders are made first because an ofstream creates a file but not its parents. A file
// already there is replaced, and binary mode keeps each "\n" as it is.
inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Both ends are included: 4 and 7 give "4-7", while 5 and 5 give just "5", as a machine of one
// processor needs for its online file.
inline std::string rangeText(unsigned first, unsigned last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Nothing is removed beforehand, so the root should be empty: a smaller machine written over a
// larger one would keep the larger one's extra cpu folders.
inline void writeMachine(const std::filesystem::path& root, const Machine& m) {
    const unsigned total = m.processors(), firsts = m.packages * m.cores;
    const std::string flags =
        "fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush dts acpi mmx fxsr "
        "sse sse2 ss ht tm pbe syscall nx pdpe1gb rdtscp lm constant_tsc arch_perfmon pebs bts rep_good nopl "
        "xtopology nonstop_tsc cpuid aperfmperf pni pclmulqdq dtes64 monitor ds_cpl vmx smx est tm2 ssse3 "
        "sdbg fma cx16 xtpr pdcm pcid dca sse4_1 sse4_2 x2apic movbe popcnt tsc_deadline_timer aes xsave avx "
        "f16c rdrand lahf_lm abm 3dnowprefetch cpuid_fault epb cat_l3 cdp_l3 invpcid_single intel_ppin ssbd "
        "mba ibrs ibpb stibp ibrs_enhanced tpr_shadow vnmi flexpriority ept vpid ept_ad fsgsbase tsc_adjust "
        "bmi1 avx2 smep bmi2 erms invpcid cqm rdt_a avx512f avx512dq rdseed adx smap avx512ifma clflushopt "
        "clwb intel_pt avx512cd sha_ni avx512bw avx512vl xsaveopt xsavec xgetbv1 xsaves cqm_llc cqm_occup_llc "
        "cqm_mbm_total cqm_mbm_local split_lock_detect avx_vnni avx512_bf16 wbnoinvd dtherm ida arat pln pts "
        "hwp hwp_act_window hwp_epp hwp_pkg_req avx512vbmi umip pku ospke waitpkg avx512_vbmi2 gfni vaes "
        "vpclmulqdq avx512_vnni avx512_bitalg tme avx512_vpopcntdq la57 rdpid bus_lock_detect cldemote "
        "movdiri movdir64b enqcmd fsrm md_clear serialize tsxldtrk pconfig arch_lbr ibt amx_bf16 "
        "avx512_fp16 amx_tile amx_int8 flush_l1d arch_capabilities";
    std::string cpuinfo;
    for (unsigned cpu = 0; cpu < total; ++cpu) {
        // The remainder drops the thread and leaves a core number that counts across all packages.
        // With 2 packages of 4 cores and 2 threads, firsts is 8, so processor 13 is the second
        // thread of core 5, which lies in package 1.
        const unsigned core = cpu % firsts, package = core / m.cores;
        const std::string n = std::to_string(cpu);
        if (m.arm) {
            cpuinfo += "processor\t: " + n +
                       "\nBogoMIPS\t: 50.00\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp "
                       "asimdhp cpuid asimdrdm lrcpc dcpop asimddp ssbs\nCPU implementer\t: 0x41\n"
                       "CPU architecture: 8\nCPU variant\t: 0x3\nCPU part\t: 0xd0c\nCPU revision\t: 1\n\n";
            // ARM's layout carries no package or core fields, so for such a machine the grouping
            // is found only in the topology files.
            continue;
        }
        // Siblings counts the threads of one package, and core id starts again at 0 in each:
        // processor 13 of the example above has siblings 8 and core id 1.
        cpuinfo += "processor\t: " + n +
                   "\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 143\n"
                   "model name\t: Intel(R) Xeon(R) Platinum 8490H\nstepping\t: 8\nmicrocode\t: 0x2b000181\n"
                   "cpu MHz\t\t: 1900.000\ncache size\t: 115200 KB\nphysical id\t: " +
                   std::to_string(package) + "\nsiblings\t: " + std::to_string(m.cores * m.threads) +
                   "\ncore id\t\t: " + std::to_string(core % m.cores) + "\ncpu cores\t: " + std::to_string(m.cores) +
                   "\napicid\t\t: " + n + "\ninitial apicid\t: " + n +
                   "\nfpu\t\t: yes\nfpu_exception\t: yes\ncpuid level\t: 32\nwp\t\t: yes\nflags\t\t: " + flags +
                   "\nbugs\t\t: spectre_v1 spectre_v2 spec_store_bypass swapgs eibrs_pbrsb\nbogomips\t: 3800.00\n"
                   "clflush size\t: 64\ncache_alignment\t: 64\naddress sizes\t: 52 bits physical, 57 bits virtual\n"
                   "power management:\n\n";
    }
    writeText(root / "proc/cpuinfo", cpuinfo);
    if (!m.topology) return;

    const std::filesystem::path cpuDir = root / "sys/devices/system/cpu";
    writeText(cpuDir / "online", rangeText(0, total - 1) + "\n");
    if (m.smtFile) writeText(cpuDir / "smt/active", m.threads > 1 ? "1\n" : "0\n");
    for (unsigned cpu = 0; cpu < total; ++cpu) {
        // This must stay the same arithmetic as in the cpuinfo loop, or the two sources would
        // place a processor differently.
        const unsigned core = cpu % firsts, package = core / m.cores;
        std::string members, siblings;
        for (unsigned t = 0; t < m.threads; ++t) {
            // A package's processors are not one unbroken run: each thread number adds a block of
            // m.cores, firsts apart. For processor 13 of 2 packages, 4 cores and 2 threads, the
            // bases are 4 and 12, so members is "4-7,12-15" and siblings is "5,13".
            const unsigned base = t * firsts + package * m.cores;
            members += (t ? "," : "") + rangeText(base, base + m.cores - 1);
            siblings += (t ? "," : "") + std::to_string(core + t * firsts);
        }
        const std::filesystem::path dir = cpuDir / ("cpu" + std::to_string(cpu)) / "topology";
        writeText(dir / "physical_package_id", std::to_string(package) + "\n");
        // Unique only within a package: processors 1 and 5 of that machine both have core_id 1,
        // and physical_package_id tells them apart.
        writeText(dir / "core_id", std::to_string(core % m.cores) + "\n");
        // Just one name of each pair is written, so a reader that finds the lists must have used
        // the names this machine was asked to have.
        writeText(dir / (m.olderNames ? "core_siblings_list" : "package_cpus_list"), members + "\n");
        writeText(dir / (m.olderNames ? "thread_siblings_list" : "core_cpus_list"), siblings + "\n");
    }
}

}  // namespace standin::bench
