// Writes a copy of an android.jar with extra compile-time declarations added: classes and
// members of later API levels that SDL's Java glue names behind its own SDK_INT checks.
// The copy is only compiled against, never packed: on a device the framework's own
// classes are used. Method bodies throw, as in the SDK's android.jar.
//
// Usage: java --add-exports java.base/jdk.internal.org.objectweb.asm=ALL-UNNAMED \
//            ApiOverlay.java IN.jar OUT.jar DECLARATIONS.txt
// DECLARATIONS.txt, one per line ('#' starts a comment):
//   class  <internal name> [<super internal name>]
//   method <owner> [static] <name> <descriptor>
//   field  <owner> <name> <descriptor> <int constant>     (public static final)
import java.io.*;
import java.nio.file.*;
import java.util.*;
import java.util.zip.*;
import jdk.internal.org.objectweb.asm.*;

public class ApiOverlay {
    record Member(boolean method, boolean isStatic, String name, String desc, Integer value) {}

    static void fail(String where, String what) {
        System.err.println("ApiOverlay: " + where + ": " + what);
        System.exit(1);
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 3) fail("arguments", "IN.jar OUT.jar DECLARATIONS.txt");
        Map<String, String> newClasses = new LinkedHashMap<>();
        Map<String, List<Member>> members = new LinkedHashMap<>();
        List<String> lines = Files.readAllLines(Path.of(args[2]));
        for (int i = 0; i < lines.size(); i++) {
            String line = lines.get(i).replaceAll("#.*", "").trim();
            if (line.isEmpty()) continue;
            String where = args[2] + ":" + (i + 1);
            String[] w = line.split("\\s+");
            switch (w[0]) {
                case "class" -> newClasses.put(w[1], w.length > 2 ? w[2] : "java/lang/Object");
                case "method" -> {
                    boolean st = w.length == 5 && w[2].equals("static");
                    if (w.length != (st ? 5 : 4)) fail(where, "method <owner> [static] <name> <descriptor>");
                    members.computeIfAbsent(w[1], k -> new ArrayList<>())
                        .add(new Member(true, st, w[st ? 3 : 2], w[st ? 4 : 3], null));
                }
                case "field" -> {
                    if (w.length != 5) fail(where, "field <owner> <name> <descriptor> <int constant>");
                    members.computeIfAbsent(w[1], k -> new ArrayList<>())
                        .add(new Member(false, true, w[2], w[3], Integer.decode(w[4])));
                }
                default -> fail(where, "unknown declaration '" + w[0] + "'");
            }
        }

        Set<String> patched = new HashSet<>();
        try (ZipInputStream in = new ZipInputStream(new BufferedInputStream(new FileInputStream(args[0])));
             ZipOutputStream out = new ZipOutputStream(new BufferedOutputStream(new FileOutputStream(args[1])))) {
            for (ZipEntry e; (e = in.getNextEntry()) != null; ) {
                byte[] bytes = in.readAllBytes();
                String cls = e.getName().endsWith(".class") ? e.getName().substring(0, e.getName().length() - 6) : null;
                if (cls != null && newClasses.containsKey(cls)) fail(args[0], cls + " exists already: drop its class line");
                if (cls != null && members.containsKey(cls)) {
                    ClassReader reader = new ClassReader(bytes);
                    ClassWriter writer = new ClassWriter(reader, 0);
                    reader.accept(writer, 0);
                    addMembers(writer, members.get(cls));
                    bytes = writer.toByteArray();
                    patched.add(cls);
                }
                out.putNextEntry(new ZipEntry(e.getName()));
                out.write(bytes);
                out.closeEntry();
            }
            for (Map.Entry<String, String> c : newClasses.entrySet()) {
                ClassWriter writer = new ClassWriter(0);
                writer.visit(Opcodes.V1_8, Opcodes.ACC_PUBLIC | Opcodes.ACC_SUPER, c.getKey(), null, c.getValue(), null);
                addMembers(writer, members.getOrDefault(c.getKey(), List.of()));
                writer.visitEnd();
                patched.add(c.getKey());
                out.putNextEntry(new ZipEntry(c.getKey() + ".class"));
                out.write(writer.toByteArray());
                out.closeEntry();
            }
        }
        for (String owner : members.keySet())
            if (!patched.contains(owner)) fail(args[2], owner + " is neither in " + args[0] + " nor declared as a class");
    }

    static void addMembers(ClassWriter writer, List<Member> list) {
        for (Member m : list) {
            if (!m.method()) {
                writer.visitField(Opcodes.ACC_PUBLIC | Opcodes.ACC_STATIC | Opcodes.ACC_FINAL, m.name(), m.desc(), null, m.value()).visitEnd();
                continue;
            }
            int access = Opcodes.ACC_PUBLIC | (m.isStatic() ? Opcodes.ACC_STATIC : 0);
            MethodVisitor mv = writer.visitMethod(access, m.name(), m.desc(), null, null);
            mv.visitCode();
            mv.visitTypeInsn(Opcodes.NEW, "java/lang/RuntimeException");
            mv.visitInsn(Opcodes.DUP);
            mv.visitLdcInsn("Stub!");
            mv.visitMethodInsn(Opcodes.INVOKESPECIAL, "java/lang/RuntimeException", "<init>", "(Ljava/lang/String;)V", false);
            mv.visitInsn(Opcodes.ATHROW);
            int locals = (Type.getArgumentsAndReturnSizes(m.desc()) >> 2) - (m.isStatic() ? 1 : 0);
            mv.visitMaxs(3, locals);
            mv.visitEnd();
        }
    }
}
