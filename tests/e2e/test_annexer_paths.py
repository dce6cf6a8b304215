"""annexer writing the IGM's configuration file under a name from a hostile
ANNEXER.DAT, as the sysop runs it in a pseudo-terminal: the file never
lands outside the drive (or outside the work directory when that lies
outside every drive), whatever `..` and links it tries."""
import os

from test_annexer import answer_game, menu, setup_record, world  # noqa: F401


def save_config(run, with_game=False):
    menu(run)
    run.send(b"s")
    if with_game:
        answer_game(run, b"D:\\GAMES\r", b"Y")
    else:
        run.wait_for("Name: ")
        run.send(b"Sysop\r")
    run.wait_for("Save this information into ")
    run.send(b"Y")


def test_dot_dots_from_a_work_directory_outside_every_drive(world):  # noqa: F811
    """The README's layout: no game directory question, the work directory
    outside the drives. Enough `..` to reach the host's root would name a
    directory beside the work directory; they stop at the work directory."""
    target = world.root / "target"
    target.mkdir()
    climb = "..\\" * (len(world.work.parts) - 1) + "\\".join(target.parts[1:]) + "\\X.CFG"
    run = world.run(setup_record([("Name", 3)], config=climb))
    save_config(run)
    run.wait_for("Runtime error 3 at ")
    assert run.finish() == 3
    assert list(target.iterdir()) == []
    assert sorted(os.listdir(world.work)) == ["ANNEXER.DAT"]


def test_a_directory_link_out_of_the_drive_is_not_followed_for_the_write(world):  # noqa: F811
    outside = world.root / "outside"
    outside.mkdir()
    (world.game / "OUT").symlink_to(outside)
    run = world.run(setup_record([("Game dir", 1)], config="OUT\\X.CFG"))
    save_config(run, with_game=True)
    run.wait_for("Runtime error 3 at D:\\GAMES\\WK\\OUT\\X.CFG (create).")
    assert run.finish() == 3
    assert list(outside.iterdir()) == []


def test_dot_dots_below_the_game_directory_stop_at_the_drive_root(world):  # noqa: F811
    run = world.run(setup_record([("Game dir", 1)], config="..\\..\\..\\..\\..\\..\\..\\X.CFG"))
    save_config(run, with_game=True)
    menu(run)
    run.send(b"q")
    assert run.finish() == 0
    assert (world.drive / "X.CFG").read_bytes() == b"D:\\GAMES\\WK\\\r\n"
    assert not (world.root / "X.CFG").exists()
