/*
 * Holds the help texts as constant wide literals and turns them once into the strings that the
 * help panel shows. The first call to quickStartTopics walks the table in order, converts each
 * body's line ends for a multi-line edit control, and keeps the result in a function-local static.
 * Later calls return that same vector, so no text is converted twice. A topic's place in the table
 * is its index in the vector, and the help panel uses that index as the list box item too, so the
 * table order is also the order on screen.
 */
#include "ui/panels/quick_start_topics.h"

#include "ui/panels/panel_layout.h"

namespace {

// Plain pointers to string literals, which live as long as the program, so the table needs no
// allocation or construction at startup. The owning strings are made later, in quickStartTopics.
// To add a topic, add an entry here: the loop picks it up and the help panel lists it without
// further changes. The table must keep at least one entry, because the help panel reads topic 0
// when it opens.
struct TopicText {
    // Shown both as the list box entry and as the heading above the text, so it has to fit one
    // line in each place. It is copied as it stands, without the line-end conversion the body
    // gets.
    const wchar_t* title;
    // One string built from many adjacent literals, which the language joins with nothing between
    // them. A literal that breaks off in mid-sentence therefore needs its own trailing space, and
    // a line ends only where \n is written; "\n" alone on a source line gives the empty line
    // between paragraphs. DOS paths need doubled backslashes: CD \\GAMES\\COMET is shown as CD
    // \GAMES\COMET.
    const wchar_t* body;
};

// Written with LF; the table hands them out with CR LF.
const TopicText kTopics[] = {
    {L"Getting started",
     L"1. Wait until the emulated PC shows the C:\\> prompt.\n"
     L"2. Click the screen, type DIR and press Enter to list the files on C:.\n"
     L"3. Run a program by typing its name. GWBASIC, EDITOR, CALC and ROAMER are on the PATH and start from "
     L"anywhere. The supplied suite starts from its own folder: type CD \\GAMES\\COMET and then COMET; likewise "
     L"SRCEDIT under \\DEV, DIRMAN under \\UTILS and WIRE under \\NET (WIRE needs a 286 or newer processor).\n"
     L"4. To add your own software, follow the Importing programs topic.\n"
     L"5. Save your work inside the DOS program before you quit it or close Oxbrin. In GW-BASIC, type SYSTEM to "
     L"leave it.\n"
     L"\n"
     L"Move through this help with Tab between the topic list and the text, the Up and Down arrow keys to choose "
     L"a topic, and Page Up / Page Down to scroll the text."},
    {L"Stackfall game",
     L"Stackfall is the supplied falling-block game. It runs on every processor, the 8088 included.\n"
     L"\n"
     L"Start it: type C:, then CD \\GAMES\\STAKFALL, then STAKFALL.\n"
     L"\n"
     L"Keys: Left and Right move the block, Up rotates it, Down moves it one row, Space drops it, P pauses, Esc "
     L"returns to DOS, and Enter starts a new game after game over.\n"
     L"\n"
     L"Scoring: one, two, three or four rows cleared at once score 100, 300, 500 or 800 points, times the level. "
     L"The level rises every ten rows, up to level 13.\n"
     L"\n"
     L"An update of Oxbrin adds supplied games that are missing, keeping a backup of the disk first; game folders "
     L"that already exist are kept as they are."},
    {L"GW-BASIC programming",
     L"GW-BASIC lives in C:\\DEV\\GWBASIC with four samples: HELLO.BAS, LOOPS.BAS, GUESS.BAS and STARS.BAS. It is "
     L"built from the published 1983 source with TIMER and CHDIR added, and runs on all four processors.\n"
     L"\n"
     L"Start it: CD \\DEV\\GWBASIC, then GWBASIC.\n"
     L"Run a sample: LOAD \"HELLO.BAS\" and then RUN. LOAD and SAVE use the current folder, so start GW-BASIC from "
     L"the folder that holds your programs.\n"
     L"\n"
     L"A small program:\n"
     L"10 PRINT \"HELLO\"\n"
     L"20 GOTO 10\n"
     L"Type LIST to see it, RUN to run it, Ctrl+Break to stop it, and SAVE \"MYPROG\" to keep it. SAVE "
     L"\"MYPROG\",A writes the program as ASCII source that any editor can read.\n"
     L"\n"
     L"Type SYSTEM to return to DOS. README.TXT and LICENSE.TXT are in the same folder. Serial-port I/O is not "
     L"implemented. An existing BASIC version on C: is preserved."},
    {L"Editor and calculator",
     L"EDITOR (C:\\UTILS\\EDITOR) edits ASCII text files of up to 24 KB with CR LF line ends; other files are "
     L"refused.\n"
     L"F2 saves, F3 opens, F4 starts a new document, F5 saves under another name, F10 quits. An asterisk in the "
     L"title marks unsaved changes. When a save cannot finish, the recovery files OXBEDIT.$$$ and OXBEDIT.BAK "
     L"keep your text.\n"
     L"\n"
     L"CALC (C:\\UTILS\\CALC) works out expressions with +, -, *, /, decimals and parentheses, with up to 12 "
     L"significant digits. C clears, Q quits."},
    {L"Roamer browser",
     L"ROAMER is the DOS web browser. It lives at C:\\NET\\ROAMER\\ROAMER.EXE, works on every processor and is "
     L"used with the keyboard only.\n"
     L"\n"
     L"Tab and Shift+Tab select links and controls, Enter opens, Ctrl+L or G enters an address, B and F go back "
     L"and forward in the history, R reloads, H goes home, F1 shows help, Q quits and Esc cancels a load.\n"
     L"\n"
     L"A web service on the host fetches each page and turns it into text with numbered links; images show as "
     L"their ALT text. Scripts, video, forms and logins are not supported. Private-network addresses and "
     L"addresses that are not web pages are blocked.\n"
     L"\n"
     L"Roamer keeps twelve history entries, up to 96 links and about 16 KB of text per page."},
    {L"DOS commands",
     L"DIR lists the current folder; DIR /P pauses after each screen and DIR *.EXE lists only programs.\n"
     L"CD NAME enters a folder, CD .. goes up one level and CD \\ goes to the top of the drive.\n"
     L"A:, B: and C: change the current drive.\n"
     L"TYPE README.TXT shows a text file, CLS clears the screen and VER shows the DOS version.\n"
     L"\n"
     L"Example: to start a game in C:\\GAMES\\COMET, type\n"
     L"C:\n"
     L"CD \\GAMES\\COMET\n"
     L"COMET\n"
     L"\n"
     L"DOS names have at most 8 characters, a dot and a 3-character extension. The C: browser (Drives > C: "
     L"Browse files) shows the DOS Launch Command that starts a selected program."},
    {L"Importing programs",
     L"Copy Windows programs to C: like this:\n"
     L"1. Save your work in DOS first: the computer restarts after the copy is committed.\n"
     L"2. Choose Hard Disk > Copy Folder to C: or Copy Files to C: (also under File > Mount or Import).\n"
     L"3. Choose the DOS destination and answer any name conflicts with Keep Both or Replace.\n"
     L"4. Note the DOS path and program name that the result shows.\n"
     L"\n"
     L"ZIP archives go in through Hard Disk > Install From ZIP. You can also drag files onto the C: area of the "
     L"workstation.\n"
     L"\n"
     L"Copy whole folders when a program needs its data files. Drives > C: Browse files and its DOS Launch "
     L"Command find the program again later."},
    {L"Floppy drives",
     L"A: and B: take raw floppy images (IMG or IMA files). Use Drives > A: Manage floppy or B: Manage floppy, or "
     L"drag an image onto a drive bay. Then type A: or B: and DIR in DOS.\n"
     L"\n"
     L"For the next disk of a set, mount it in the same drive. Oxbrin works on private copies: use Export Disk "
     L"Image to keep the changes, write protection to guard a disk, and Eject to empty the drive. The Restore "
     L"removable media on startup choice brings the floppies back at the next start.\n"
     L"\n"
     L"EXE and COM files go to C: instead. ISO images and Windows folders cannot be used as drives."},
    {L"Keyboard and mouse",
     L"Click the screen to type into DOS. Close menus and dialogs first: while they are open the keys go to "
     L"Windows.\n"
     L"\n"
     L"Ctrl+Shift+M, A, B and C open the media controls.\n"
     L"\n"
     L"The DOS mouse is enabled under Machine > Enable DOS mouse or Settings > Input. It works over the screen in "
     L"programs that support a mouse. Its driver loads from writable C: disks at start; a write-protected disk "
     L"needs a driver of its own.\n"
     L"\n"
     L"Over remote desktop, click the screen once before typing, and move the pointer slowly when a program "
     L"follows it closely."},
    {L"Processor and display",
     L"Machine > Processor offers four profiles:\n"
     L"8088 at 4.77 MHz with CGA, the default;\n"
     L"286 at 8 MHz with VGA;\n"
     L"386 at 33 MHz with VGA and 32-bit DOS programs;\n"
     L"486SX, the fastest, for demanding games.\n"
     L"\n"
     L"View > Original color and Green phosphor choose the screen's colours; brightness, contrast and scanlines "
     L"are under Settings > Display.\n"
     L"\n"
     L"The Sound menu mutes the PC speaker and sets its volume (there is no sound card). Machine > Pause stops "
     L"the emulated PC until you resume it."},
    {L"Saving and backups",
     L"Save inside your DOS programs first.\n"
     L"\n"
     L"Hard Disk > Back up C: saves the whole disk as an image. Drives > C: Browse files and Hard Disk > Export C: "
     L"Files copy files out to Windows.\n"
     L"\n"
     L"Hard Disk > Restore C: Drive switches to a backup; it keeps a backup of the current disk and restarts DOS.\n"
     L"\n"
     L"Machine > Open data folder shows the Backups folder with the automatic snapshots.\n"
     L"\n"
     L"Close Oxbrin normally so that pending disk changes are written. Reset loses unsaved work."},
    {L"Troubleshooting",
     L"Typing does nothing\n"
     L"Click the screen first, close any menu or dialog, and check that the machine is not paused.\n"
     L"\n"
     L"Bad command or file name\n"
     L"Change to the program's folder with CD, or check its 8.3 name with DIR.\n"
     L"\n"
     L"A program reports missing files\n"
     L"Copy the program's whole folder to C:, and start it from that folder.\n"
     L"\n"
     L"The screen is green\n"
     L"Choose View > Original color.\n"
     L"\n"
     L"There is no mouse pointer\n"
     L"Enable the DOS mouse under Machine or Settings > Input, and use a program that supports a mouse. Windows "
     L"3.x needs the serial mouse setting MouseType=Serial1.\n"
     L"\n"
     L"An import does not fit\n"
     L"C: is full: remove files you no longer need, or copy fewer files.\n"
     L"\n"
     L"A program stops responding\n"
     L"Try Ctrl+Break or Esc; if nothing helps, use Machine > Reset (unsaved work is lost)."},
    {L"About Oxbrin 5150",
     L"Oxbrin 5150, the Oxbrin Free edition, version 1.0.3.\n"
     L"\n"
     L"The emulator components and the supplied DOS programs come under their own licences.\n"
     L"\n"
     L"Help > Third-party notices lists them."},
};

}  // namespace

// The reference stays valid until the program ends, so callers may hold on to it and to the
// strings inside. The vector is const and its size does not change after the first call, so an
// index checked against size() once stays good. With the present table, indices run from 0 to 12.
const std::vector<QuickStartTopic>& quickStartTopics()
{
    // The language runs this initializer once, on the first call, even if several threads arrive
    // together. If building the strings throws, the static counts as not initialized and the next
    // call tries again. The lambda allows a const vector to be filled by a loop.
    static const std::vector<QuickStartTopic> topics = [] {
        std::vector<QuickStartTopic> out;
        // Table order is kept, without sorting: entry 0, "Getting started", becomes topics[0],
        // which the panel selects and shows first.
        for (const TopicText& topic : kTopics)
            out.push_back({topic.title, editControlText(topic.body)});
        // The local vector is moved or built in place, so the converted strings are not copied
        // again.
        return out;
    }();
    return topics;
}
