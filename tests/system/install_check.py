#!/usr/bin/python3
"""The ways to install the program, each into temporary folders:

  setup          the installer (unattended) from the distribution folder: every
                 file of the copy list with its bytes and mode, "Copying: <name>"
                 in order, DEFAULT.DEF gone from the target and the configuration
                 (a link there removed, not followed), 12 desktop entries and the
                 group files valid, a user's own menu file untouched, no
                 temporary file left; the installed program starts under Xvfb
                 and plays a demo song; a second run replaces changed files and
                 recreates the group
  menu_refused   the applications folder cannot be written: the warning, the
                 files stay, exit 0
  bad_target     targets with a newline, a tab or a relative path are refused
                 and nothing is written
  escaping       a target with a space, '$', '`', '"' and '%': every Exec line
                 unquotes to the real paths and the entries stay valid
  dialogs        the installer's dialogs under Xvfb: &Install copies and SETUP_DLG
                 follows (its &Quit ends with 0); with a file of the copy list
                 missing, a message box, then the end with 1: no SETUP_DLG, no menu
                 entries (the message's text naming the file: tests/setup)
  cmake_install  cmake --install into a prefix: the files, a valid desktop entry,
                 the program starts and plays a demo song
  deb            cpack -G DEB: dpkg-deb --info shows the dependencies and
                 --contents the files
  deb_apt        (root only) apt-get install of the package, the installed
                 program starts, the package is removed again

    install_check.py CASE DISTRIBUTION_DIR BUILD_DIR
Skips (77) without Xvfb, xdotool or desktop-file-validate, or, for deb_apt,
when not root."""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import desktop_session

COPY_LIST = os.path.join(os.path.dirname(__file__), '..', '..', 'setup', 'copy_list.txt')
ENTRIES = ['tessera-pro.desktop'] + [f'tessera-pro-{n}.desktop' for n in (
    'cat1', 'cat2', 'cat3', 'caracas', 'rondo', 'funky', 'there', 'bumblebe', 'melodia',
    'readme', 'musicinf')]
SKIP = 77


class Failures(list):
    def check(self, condition, text):
        if not condition:
            self.append(text)
        return condition


def copy_list():
    with open(COPY_LIST) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith('#')]


def folders(work, home=None):
    home = home or os.path.join(work, 'home')
    return dict(HOME=home, XDG_DATA_HOME=os.path.join(work, 'data'),
                XDG_CONFIG_HOME=os.path.join(work, 'config'))


def run_setup(distribution, env, target=None):
    arguments = [os.path.join(distribution, 'tessera_pro_setup'), '--unattended']
    if target is not None:
        arguments += ['--target', target]
    return subprocess.run(arguments, env=dict(os.environ, QT_QPA_PLATFORM='offscreen', **env),
                          capture_output=True, text=True, timeout=120)


def validate(path):
    result = subprocess.run(['desktop-file-validate', path], capture_output=True, text=True)
    errors = [line for line in result.stdout.splitlines() if 'error:' in line]
    return result.returncode == 0 and not errors, result.stdout


def unquote_exec(value):
    """The arguments of an Exec value, undoing the string escapes, then the quoting."""
    text = re.sub(r'\\(.)', lambda m: {'s': ' ', 'n': '\n', 't': '\t', 'r': '\r'}.get(
        m.group(1), m.group(1)), value)
    arguments, i = [], 0
    while i < len(text):
        if text[i] == ' ':
            i += 1
            continue
        if text[i] == '"':
            word, i = '', i + 1
            while text[i] != '"':
                if text[i] == '\\':
                    i += 1
                word += text[i]
                i += 1
            arguments.append(word.replace('%%', '%'))
            i += 1
        else:
            end = text.find(' ', i)
            end = len(text) if end < 0 else end
            arguments.append(text[i:end])
            i = end
    return arguments


def read_entry(path):
    values = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            if '=' in line:
                key, value = line.rstrip('\n').split('=', 1)
                values[key] = value
    return values


def check_menu_group(failures, env, target):
    applications = os.path.join(env['XDG_DATA_HOME'], 'applications')
    for name in ENTRIES:
        path = os.path.join(applications, name)
        if not failures.check(os.path.isfile(path), f'{name} missing'):
            continue
        ok, output = validate(path)
        failures.check(ok, f'{name} not valid: {output}')
        entry = read_entry(path)
        failures.check(entry.get('Path') == target, f'{name}: Path {entry.get("Path")!r}')
        arguments = unquote_exec(entry['Exec'])
        if name == 'tessera-pro.desktop':
            failures.check(arguments == [f'{target}/tessera2', '%f'], f'{name}: Exec {arguments}')
            failures.check('application/x-tessera-song' in entry.get('MimeType', ''),
                           f'{name}: no MimeType')
        elif name.endswith(('readme.desktop', 'musicinf.desktop')):
            failures.check(arguments[0] == 'xdg-open' and arguments[1].startswith(target + '/'),
                           f'{name}: Exec {arguments}')
        else:
            song = name[len('tessera-pro-'):-len('.desktop')].upper()
            song += '.MID' if song in ('BUMBLEBE', 'MELODIA') else '.SNG'
            failures.check(arguments == [f'{target}/tessera2', f'{target}/{song}'],
                           f'{name}: Exec {arguments}')
            failures.check(os.path.isfile(arguments[1]), f'{name}: names a missing file')
    directory = os.path.join(env['XDG_DATA_HOME'], 'desktop-directories', 'tessera-pro.directory')
    if failures.check(os.path.isfile(directory), 'the .directory file is missing'):
        ok, output = validate(directory)
        failures.check(ok, f'tessera-pro.directory not valid: {output}')
    menu = os.path.join(env['XDG_CONFIG_HOME'], 'menus', 'applications-merged', 'tessera-pro.menu')
    if failures.check(os.path.isfile(menu), 'the merged menu file is missing'):
        root = ElementTree.parse(menu).getroot()
        submenu = root.find('Menu')
        failures.check(root.findtext('Name') == 'Applications' and submenu is not None and
                       submenu.findtext('Name') == 'Tessera Pro', 'no "Tessera Pro" submenu')
        if submenu is not None:
            named = [e.text for e in submenu.iter('Filename')]
            failures.check(named == ENTRIES, f'the menu names {named}')
            failures.check(submenu.findtext('Directory') == 'tessera-pro.directory',
                           'the menu names no directory file')


def check_files(failures, distribution, target):
    for name in copy_list():
        path = os.path.join(target, name)
        if not failures.check(os.path.isfile(path), f'{name} was not copied'):
            continue
        mode = stat.S_IMODE(os.stat(path).st_mode)
        wanted = 0o755 if name == 'tessera2' else 0o644
        failures.check(mode == wanted, f'{name} has mode {mode:o}, not {wanted:o}')
        with open(path, 'rb') as a, open(os.path.join(distribution, name), 'rb') as b:
            failures.check(a.read() == b.read(), f'{name} differs from the distribution')
    left = [n for _, _, files in os.walk(target) for n in files if n.endswith('.part')]
    failures.check(not left, f'temporary files left: {left}')
    ldd = subprocess.run(['ldd', os.path.join(target, 'tessera2')], capture_output=True,
                         text=True).stdout
    failures.check(f'libtesslib.so => {target}/libtesslib.so' in ldd,
                   f'the installed program does not find the library beside it: {ldd}')


def check_starts_and_plays(failures, work, program, song, name):
    display = desktop_session.Display(work)
    try:
        env = display.environment(name)
        process = display.start(program, [song], env)
        window = display.program_window(process, env)
        if not failures.check(window, f'{program} showed no window'):
            return
        notes = display.play_briefly(process, env, window)
        wanted = desktop_session.first_notes(os.path.basename(song))
        failures.check(wanted <= notes, f'{os.path.basename(song)} did not play: {sorted(notes)[:6]}')
    finally:
        display.close()


def case_setup(distribution, work):
    failures = Failures()
    env = folders(work)
    target = os.path.join(env['HOME'], 'opt', 'tessera-pro')
    config = os.path.join(env['XDG_CONFIG_HOME'], 'tessera-pro')
    os.makedirs(target)
    os.makedirs(config)
    with open(os.path.join(target, 'DEFAULT.DEF'), 'w') as f:
        f.write('old')
    victim = os.path.join(work, 'victim.def')
    with open(victim, 'w') as f:
        f.write('must stay')
    os.symlink(victim, os.path.join(config, 'DEFAULT.DEF'))
    mine = os.path.join(env['XDG_DATA_HOME'], 'applications', 'tessera-pro-mine.desktop')
    os.makedirs(os.path.dirname(mine))
    with open(mine, 'w') as f:
        f.write('[Desktop Entry]\nType=Application\nName=Mine\nExec=true\n')

    # The installer stands alone: it needs none of the program's library.
    ldd = subprocess.run(['ldd', os.path.join(distribution, 'tessera_pro_setup')],
                         capture_output=True, text=True).stdout
    failures.check('tesslib' not in ldd, 'the installer links the program library')
    result = run_setup(distribution, env, target)
    failures.check(result.returncode == 0, f'setup ended {result.returncode}: {result.stderr}')
    copying = [line[len('Copying: '):] for line in result.stdout.splitlines()
               if line.startswith('Copying: ')]
    failures.check(copying == copy_list(), f'"Copying: <name>" lines: {copying[:5]}...')
    check_files(failures, distribution, target)
    failures.check(not os.path.lexists(os.path.join(target, 'DEFAULT.DEF')),
                   'DEFAULT.DEF stayed in the target')
    failures.check(not os.path.lexists(os.path.join(config, 'DEFAULT.DEF')),
                   'DEFAULT.DEF stayed in the configuration')
    with open(victim) as f:
        failures.check(f.read() == 'must stay', 'the file behind the DEFAULT.DEF link changed')
    failures.check(os.path.isfile(mine), "the user's own menu file was removed")
    check_menu_group(failures, env, target)
    if failures:
        return failures

    # A second run: changed files are replaced, an old group entry rewritten.
    with open(os.path.join(target, 'GM.PLS'), 'wb') as f:
        f.write(b'broken')
    entry = os.path.join(env['XDG_DATA_HOME'], 'applications', 'tessera-pro-cat1.desktop')
    with open(entry, 'w') as f:
        f.write('[Desktop Entry]\nType=Application\nName=Old\nExec=false\n')
    os.chmod(os.path.join(target, 'tessera2'), 0o700)
    result = run_setup(distribution, env, target)
    failures.check(result.returncode == 0, f'second setup ended {result.returncode}')
    check_files(failures, distribution, target)
    check_menu_group(failures, env, target)

    check_starts_and_plays(failures, work, os.path.join(target, 'tessera2'),
                           os.path.join(target, 'CAT1.SNG'), 'installed')
    return failures


def case_menu_refused(distribution, work):
    failures = Failures()
    env = folders(work)
    target = os.path.join(work, 'target')
    # A file where the applications folder belongs: not writable even for root.
    os.makedirs(env['XDG_DATA_HOME'])
    with open(os.path.join(env['XDG_DATA_HOME'], 'applications'), 'w') as f:
        f.write('not a folder')
    result = run_setup(distribution, env, target)
    failures.check(result.returncode == 0, f'setup ended {result.returncode}')
    failures.check('Cannot communicate with the Program Manager!' in result.stderr,
                   f'no warning: {result.stderr!r}')
    failures.check('Tessera Pro is now installed.' in result.stdout, 'the final step did not follow')
    check_files(failures, distribution, target)
    if os.geteuid() != 0:
        # A folder without write permission (root writes anyway).
        os.remove(os.path.join(env['XDG_DATA_HOME'], 'applications'))
        os.makedirs(os.path.join(env['XDG_DATA_HOME'], 'applications'), mode=0o555)
        result = run_setup(distribution, env, target)
        failures.check('Cannot communicate with the Program Manager!' in result.stderr,
                       'no warning with a read-only applications folder')
        os.chmod(os.path.join(env['XDG_DATA_HOME'], 'applications'), 0o755)
    return failures


def case_bad_target(distribution, work):
    failures = Failures()
    env = folders(work)
    for target in (os.path.join(work, 'new\nline'), os.path.join(work, 'tab\there'),
                   'relative/target', os.path.join(work, 'escape\x1b[31m')):
        result = run_setup(distribution, env, target)
        failures.check(result.returncode != 0, f'{target!r} was accepted')
        failures.check(not os.path.exists(target), f'{target!r} was created')
    failures.check(not os.path.exists(env['XDG_DATA_HOME']), 'menu files were written')
    if os.geteuid() != 0:
        # The default target under a home folder with a newline is not offered.
        env = folders(work, home=os.path.join(work, 'home\nx'))
        result = run_setup(distribution, env)
        failures.check(result.returncode == 2, f'a newline home gave exit {result.returncode}')
    return failures


def case_escaping(distribution, work):
    failures = Failures()
    env = folders(work)
    target = os.path.join(work, 'My Music $HOME `x` "q" 100%')
    result = run_setup(distribution, env, target)
    failures.check(result.returncode == 0, f'setup ended {result.returncode}: {result.stderr}')
    check_menu_group(failures, env, target)
    return failures


def xdotool(env, *arguments):
    return subprocess.run(['xdotool', *arguments], env=env, capture_output=True, text=True).stdout


def wait_for(condition, tries=100):
    for _ in range(tries):
        if condition():
            return True
        time.sleep(0.1)
    return False


def case_dialogs(distribution, work):
    failures = Failures()
    broken = os.path.join(work, 'broken')
    shutil.copytree(distribution, broken, symlinks=True)
    os.remove(os.path.join(broken, 'CAT3.SNG'))
    display = desktop_session.Display(work)
    try:
        for source, name in ((distribution, 'good'), (broken, 'broken')):
            env = dict(display.environment(name), **folders(os.path.join(work, name)))
            target = os.path.join(work, name, 'target')
            setup = display.start(os.path.join(source, 'tessera_pro_setup'), ['--target', target],
                                  env)
            window = display.window(setup, env, name='Tessera Pro Installation')
            if not failures.check(window, f'{name}: INSTALL_DLG did not appear'):
                continue
            xdotool(env, 'windowactivate', '--sync', window)
            xdotool(env, 'key', '--clearmodifiers', 'alt+i')
            if name == 'good':
                failures.check(wait_for(lambda: os.path.isfile(os.path.join(target, 'tessera-pro.svg'))),
                               'the files were not copied')
                time.sleep(1.0)
                failures.check(setup.poll() is None, 'the installer ended without SETUP_DLG')
                final = display.window(setup, env, name='Tessera Pro Installation', visible=True)
                xdotool(env, 'windowactivate', '--sync', final)
                xdotool(env, 'key', '--clearmodifiers', 'alt+q')
                failures.check(wait_for(lambda: setup.poll() is not None), 'Quit did not end it')
                failures.check(setup.returncode == 0, f'it ended with {setup.returncode}')
                check_menu_group(failures, env, target)
            else:
                box = display.window(setup, env, name='^Tessera Pro Setup$', visible=True)
                failures.check(box, 'no message for the missing file')
                xdotool(env, 'windowactivate', '--sync', box)
                xdotool(env, 'key', '--clearmodifiers', 'Return')
                failures.check(wait_for(lambda: setup.poll() is not None),
                               'the installer went on after the failed copy')
                failures.check(setup.returncode == 1, f'a failed copy ended with {setup.returncode}')
                failures.check(not os.path.exists(os.path.join(env['XDG_DATA_HOME'], 'applications')),
                               'menu entries were written after a failed copy')
    finally:
        display.close()
    return failures


def case_cmake_install(build, work):
    failures = Failures()
    prefix = os.path.join(work, 'prefix')
    result = subprocess.run(['cmake', '--install', build, '--prefix', prefix],
                            capture_output=True, text=True)
    if not failures.check(result.returncode == 0, f'cmake --install failed: {result.stderr}'):
        return failures
    share = os.path.join(prefix, 'share')
    wanted = ['bin/tessera2', 'lib/tessera-pro/libtesslib.so', 'share/tessera-pro/GM.PLS',
              'share/tessera-pro/GM.DRM', 'share/tessera-pro/CAT1.SNG',
              'share/tessera-pro/MELODIA.MID', 'share/tessera-pro/help/index.html',
              'share/applications/tessera-pro.desktop', 'share/mime/packages/tessera-pro.xml',
              'share/icons/hicolor/48x48/apps/tessera-pro.png',
              'share/icons/hicolor/scalable/apps/tessera-pro.svg']
    for name in wanted:
        failures.check(os.path.isfile(os.path.join(prefix, name)), f'{name} not installed')
    failures.check(os.access(os.path.join(prefix, 'bin/tessera2'), os.X_OK), 'tessera2 not executable')
    desktop = os.path.join(share, 'applications', 'tessera-pro.desktop')
    ok, output = validate(desktop)
    failures.check(ok, f'the desktop entry is not valid: {output}')
    arguments = unquote_exec(read_entry(desktop)['Exec'])
    failures.check(arguments == [os.path.join(prefix, 'bin/tessera2'), '%f'], f'Exec {arguments}')
    ElementTree.parse(os.path.join(share, 'mime', 'packages', 'tessera-pro.xml'))
    if shutil.which('update-mime-database'):
        mime = os.path.join(work, 'mime')
        shutil.copytree(os.path.join(share, 'mime'), mime)
        result = subprocess.run(['update-mime-database', mime], capture_output=True, text=True)
        failures.check(result.returncode == 0, f'update-mime-database: {result.stderr}')
        with open(os.path.join(mime, 'globs2')) as f:
            failures.check('application/x-tessera-song:*.sng' in f.read(), 'no glob for .sng')
    check_starts_and_plays(failures, work, os.path.join(prefix, 'bin', 'tessera2'),
                           os.path.join(prefix, 'share', 'tessera-pro', 'MELODIA.MID'), 'prefix')
    return failures


def build_package(build, work):
    out = os.path.join(work, 'package')
    result = subprocess.run(['cpack', '-G', 'DEB', '--config', os.path.join(build, 'CPackConfig.cmake'),
                             '-B', out], capture_output=True, text=True, cwd=build)
    packages = [os.path.join(out, n) for n in os.listdir(out) if n.endswith('.deb')] \
        if os.path.isdir(out) else []
    return (packages[0] if packages else None), result


def case_deb(build, work):
    failures = Failures()
    package, result = build_package(build, work)
    if not failures.check(package, f'cpack made no package: {result.stdout} {result.stderr}'):
        return failures
    failures.check(os.path.basename(package).startswith('tessera-pro_'), f'named {package}')
    info = subprocess.run(['dpkg-deb', '--info', package], capture_output=True, text=True).stdout
    depends = re.search(r'^ Depends: (.*)$', info, re.M)
    failures.check(depends, 'no Depends field')
    for needed in ('libqt6widgets6', 'libqt6svg6', 'librtmidi6', 'libfluidsynth3', 'libasound2'):
        failures.check(depends and needed in depends.group(1), f'{needed} not declared')
    contents = subprocess.run(['dpkg-deb', '--contents', package], capture_output=True,
                              text=True).stdout
    files = {line.split()[-1].lstrip('.') for line in contents.splitlines()}
    for name in ('/usr/bin/tessera2', '/usr/lib/tessera-pro/libtesslib.so',
                 '/usr/share/applications/tessera-pro.desktop',
                 '/usr/share/mime/packages/tessera-pro.xml', '/usr/share/tessera-pro/GM.DRM',
                 '/usr/share/tessera-pro/CAT1.SNG', '/usr/share/icons/hicolor/256x256/apps/tessera-pro.png'):
        failures.check(name in files, f'{name} not in the package')
    failures.check(re.search(r'^-rwxr-xr-x .* \./usr/bin/tessera2$', contents, re.M),
                   'tessera2 is not 0755 in the package')
    return failures


def case_deb_apt(build, work):
    failures = Failures()
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'tessera-pro'],
                               capture_output=True, text=True).stdout
    if 'installed' in installed:
        print('skip: a tessera-pro package is installed already')
        return SKIP
    package, result = build_package(build, work)
    if not failures.check(package, 'cpack made no package'):
        return failures
    apt = ['apt-get', '-o', 'DPkg::Lock::Timeout=120', '-y', '-q']
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    result = subprocess.run(apt + ['install', '--no-install-recommends', package], env=env,
                            capture_output=True, text=True)
    try:
        failures.check(result.returncode == 0, f'apt-get install failed: {result.stderr}')
        if result.returncode == 0:
            check_starts_and_plays(failures, work, '/usr/bin/tessera2',
                                   '/usr/share/tessera-pro/CAT2.SNG', 'package')
    finally:
        removed = subprocess.run(apt + ['remove', 'tessera-pro'], env=env, capture_output=True,
                                 text=True)
        failures.check(removed.returncode == 0, f'apt-get remove failed: {removed.stderr}')
    failures.check(not os.path.exists('/usr/bin/tessera2'), '/usr/bin/tessera2 stayed')
    return failures


def main():
    case, distribution, build = sys.argv[1:4]
    if not shutil.which('desktop-file-validate'):
        print('skip: desktop-file-validate missing (Debian package desktop-file-utils)')
        return SKIP
    if case in ('setup', 'dialogs', 'cmake_install', 'deb_apt') and not desktop_session.have_display_tools():
        print('skip: Xvfb or xdotool missing')
        return SKIP
    if case == 'deb_apt' and (os.geteuid() != 0 or not shutil.which('apt-get')):
        print('skip: installing the package needs root')
        return SKIP
    work = tempfile.mkdtemp()
    try:
        os.chmod(work, 0o700)
        cases = {'setup': lambda: case_setup(distribution, work),
                 'menu_refused': lambda: case_menu_refused(distribution, work),
                 'bad_target': lambda: case_bad_target(distribution, work),
                 'escaping': lambda: case_escaping(distribution, work),
                 'dialogs': lambda: case_dialogs(distribution, work),
                 'cmake_install': lambda: case_cmake_install(build, work),
                 'deb': lambda: case_deb(build, work),
                 'deb_apt': lambda: case_deb_apt(build, work)}
        failures = cases[case]()
        if failures == SKIP:
            return SKIP
        for failure in failures:
            print('FAIL:', failure)
        if not failures:
            print(f'{case}: ok')
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
